#pragma once
// The 3-class dialog " 3-Category Slope Position Parameters:": everything the
// TPI dialog asks for, plus the TPI thresholds [A] and [B], the names of the
// three classes (renamed through frmClassNames3) and a rich-text legend that
// follows every change of them. Its OK leaves a Slope3Request in
// frmSlope3Return.

#include <memory>
#include <string>
#include <vector>

#include "tools/slope_position/SlopeDialogOf.h"
#include "tools/slope_position/SlopeRequests.h"
#include "tools/slope_position/frmClassNames3.h"

namespace quarnel {

class frmSlope3 : public SlopeDialogOf<Slope3Request, frmClassNames3> {
 public:
  frmSlope3();

 protected:
  void FillSlopeRecord(TPIRequest& record, const std::vector<std::string>& names,
                       const std::vector<double>& thresholds) override;
};

}  // namespace quarnel
