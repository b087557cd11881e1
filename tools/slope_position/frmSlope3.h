#pragma once
// The 3-class dialog " 3-Category Slope Position Parameters:": everything the
// TPI dialog asks for, plus the TPI thresholds [A] and [B], the names of the
// three classes (renamed through frmClassNames3) and a rich-text legend that
// follows every change of them. Its OK leaves a Slope3Request in
// frmSlope3Return.

#include <memory>
#include <string>
#include <vector>

#include "tools/slope_position/SlopeParameterDialog.h"
#include "tools/slope_position/SlopeRequests.h"

namespace quarnel {

class frmSlope3 : public SlopeParameterDialog {
 public:
  frmSlope3();

  // The record the last accepted OK built; null before and after Cancel.
  std::shared_ptr<Slope3Request> ReturnArray() const { return std::static_pointer_cast<Slope3Request>(Record()); }

 protected:
  std::shared_ptr<TPIRequest> NewRecord() override;
  void FillSlopeRecord(TPIRequest& record, const std::vector<std::string>& names,
                       const std::vector<double>& thresholds) override;
  std::shared_ptr<ClassNamesDialog> NewClassNamesDialog() override;
  void StoreRequest(const TPIRequest& record) override;
  void ClearRequest() override;
};

}  // namespace quarnel
