#pragma once
// The 4-class dialog " 4-Category Slope Position Parameters:": the terrain
// inputs, the TPI thresholds [A] and [B], the slope threshold [S] in
// degrees, the names of the four classes (renamed through frmClassNames4)
// and a legend that follows them. Its OK leaves a Slope4Request in
// frmSlope4Return.

#include <memory>
#include <string>
#include <vector>

#include "tools/slope_position/SlopeParameterDialog.h"
#include "tools/slope_position/SlopeRequests.h"

namespace quarnel {

class frmSlope4 : public SlopeParameterDialog {
 public:
  frmSlope4();

  // The record the last accepted OK built; null before and after Cancel.
  std::shared_ptr<Slope4Request> ReturnArray() const { return std::static_pointer_cast<Slope4Request>(Record()); }

  forms::Label Label3;
  forms::TextBox txtThreshS;

 protected:
  std::shared_ptr<TPIRequest> NewRecord() override;
  void FillSlopeRecord(TPIRequest& record, const std::vector<std::string>& names,
                       const std::vector<double>& thresholds) override;
  std::shared_ptr<ClassNamesDialog> NewClassNamesDialog() override;
  void StoreRequest(const TPIRequest& record) override;
  void ClearRequest() override;
  // The opening clears the TPI tool's request, not its own.
  void ClearOnOpening() override;
};

}  // namespace quarnel
