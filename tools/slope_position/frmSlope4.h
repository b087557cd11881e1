#pragma once
// The 4-class dialog " 4-Category Slope Position Parameters:": the terrain
// inputs, the TPI thresholds [A] and [B], the slope threshold [S] in
// degrees, the names of the four classes (renamed through frmClassNames4)
// and a legend that follows them. Its OK leaves a Slope4Request in
// frmSlope4Return.

#include <memory>
#include <string>
#include <vector>

#include "tools/slope_position/SlopeDialogOf.h"
#include "tools/slope_position/SlopeRequests.h"
#include "tools/slope_position/frmClassNames4.h"

namespace quarnel {

class frmSlope4 : public SlopeDialogOf<Slope4Request, frmClassNames4> {
 public:
  frmSlope4();

  forms::Label Label3;
  forms::TextBox txtThreshS;

 protected:
  void FillSlopeRecord(TPIRequest& record, const std::vector<std::string>& names,
                       const std::vector<double>& thresholds) override;
  // The opening clears the TPI tool's request, not its own.
  void ClearOnOpening() override;
};

}  // namespace quarnel
