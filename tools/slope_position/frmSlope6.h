#pragma once
// The 6-class dialog " 6-Category Slope Position Parameters:": the terrain
// inputs, the TPI thresholds [A] < [B] < [C] < [D], the slope threshold [S]
// in degrees, the names of the six classes (renamed through frmClassNames6)
// and a legend that follows them. Its OK leaves a Slope6Request in
// frmSlope6Return.

#include <memory>
#include <string>
#include <vector>

#include "tools/slope_position/SlopeParameterDialog.h"
#include "tools/slope_position/SlopeRequests.h"

namespace quarnel {

class frmSlope6 : public SlopeParameterDialog {
 public:
  frmSlope6();

  // The record the last accepted OK built; null before and after Cancel.
  std::shared_ptr<Slope6Request> ReturnArray() const { return std::static_pointer_cast<Slope6Request>(Record()); }

  forms::Label Label4;
  forms::TextBox txtThreshC;
  forms::Label Label5;
  forms::TextBox txtThreshD;
  forms::Label Label3;
  forms::TextBox txtThreshS;

 protected:
  std::shared_ptr<TPIRequest> NewRecord() override;
  void FillSlopeRecord(TPIRequest& record, const std::vector<std::string>& names,
                       const std::vector<double>& thresholds) override;
  std::shared_ptr<ClassNamesDialog> NewClassNamesDialog() override;
  void StoreRequest(const TPIRequest& record) override;
  void ClearRequest() override;
};

}  // namespace quarnel
