#pragma once
// The one-band raster dialog of one request kind: the band list behind its
// layer list, the record OK builds, the copy OK stores in the extension's
// return property, and Cancel's and unloading's clearing of both.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/OutputTarget.h"
#include "platform/forms/Form.h"
#include "shell/clsExtension.h"
#include "ui/raster_output/BandList.h"
#include "ui/raster_output/RasterToolDialog.h"

namespace host {
class RasterBand;
}

namespace quarnel {

template <class Request>
class RasterToolDialogOf : public RasterToolDialog {
 public:
  // The record the last OK built; null before and after Cancel.
  std::shared_ptr<Request> ReturnArray() const { return returnArray_; }

 protected:
  using SetReturn = void (clsExtension::*)(std::shared_ptr<Request>);

  RasterToolDialogOf(const Traits& traits, SetReturn setReturn) : RasterToolDialog(traits), setReturn_(setReturn) {}

  // The map's raster bands into the layer list and BandList.
  template <class List>
  void FillBandList(List& list) {
    quarnel::FillBandList(list, Context().Document, BandList);
  }

  // OK's new record: the dialog's result from OK's first step on, so that a
  // refused OK still shows what it had built.
  std::shared_ptr<Request> NewRecord() {
    returnArray_ = std::make_shared<Request>();
    return returnArray_;
  }
  // OK accepted: the format and folder remembered for the next opening, a
  // copy of the record for the command, and the dialog unloaded.
  void Accept(const Request& record, const OutputTarget& target) {
    auto& ext = Extension();
    ext.SetOutputFormat(cbxFormat.ListIndex());
    ext.SetDirectoryPath(target.folder);
    ext.SetShouldContinue(true);
    (ext.*setReturn_)(std::make_shared<Request>(record));
    forms::Unload(*this);
  }

  void ClearRequest() override {
    (Extension().*setReturn_)(nullptr);
    returnArray_.reset();
  }
  void ReleaseOwnState() override {
    BandList.clear();
    returnArray_.reset();
  }

  std::vector<std::shared_ptr<host::RasterBand>> BandList;  // behind the layer list's rows

 private:
  std::shared_ptr<Request> returnArray_;
  SetReturn setReturn_;
};

}  // namespace quarnel
