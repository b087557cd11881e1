#pragma once
// The slope dialog of one request kind: its record, its copy in the
// extension's return property and its rename dialog.

#include <memory>

#include "platform/forms/Form.h"
#include "shell/clsExtension.h"
#include "tools/slope_position/ClassNamesDialog.h"
#include "tools/slope_position/SlopeParameterDialog.h"

namespace quarnel {

template <class Request, class RenameDialog>
class SlopeDialogOf : public SlopeParameterDialog {
 public:
  // The record the last accepted OK built; null before and after Cancel.
  std::shared_ptr<Request> ReturnArray() const { return std::static_pointer_cast<Request>(Record()); }

 protected:
  using SetReturn = void (clsExtension::*)(std::shared_ptr<Request>);

  SlopeDialogOf(const Traits& dialog, SlopeDialogTraits slope, SetReturn setReturn)
      : SlopeParameterDialog(dialog, std::move(slope)), setReturn_(setReturn) {}

  std::shared_ptr<TPIRequest> NewRecord() override { return std::make_shared<Request>(); }
  std::shared_ptr<ClassNamesDialog> NewClassNamesDialog() override { return forms::MakeForm<RenameDialog>(); }
  void StoreRequest(const TPIRequest& record) override {
    (Extension().*setReturn_)(std::make_shared<Request>(static_cast<const Request&>(record)));
  }
  void ClearRequest() override { (Extension().*setReturn_)(nullptr); }

 private:
  SetReturn setReturn_;
};

}  // namespace quarnel
