#pragma once
// The 6-class dialog " 6-Category Slope Position Parameters:": the terrain
// inputs, the TPI thresholds [A] < [B] < [C] < [D], the slope threshold [S]
// in degrees, the names of the six classes (renamed through frmClassNames6)
// and a legend that follows them. Its OK leaves a Slope6Request in
// frmSlope6Return.

#include <memory>
#include <string>
#include <vector>

#include "tools/slope_position/SlopeDialogOf.h"
#include "tools/slope_position/SlopeRequests.h"
#include "tools/slope_position/frmClassNames6.h"

namespace quarnel {

class frmSlope6 : public SlopeDialogOf<Slope6Request, frmClassNames6> {
 public:
  frmSlope6();

  forms::Label Label4;
  forms::TextBox txtThreshC;
  forms::Label Label5;
  forms::TextBox txtThreshD;
  forms::Label Label3;
  forms::TextBox txtThreshS;

 protected:
  void FillSlopeRecord(TPIRequest& record, const std::vector<std::string>& names,
                       const std::vector<double>& thresholds) override;
};

}  // namespace quarnel
