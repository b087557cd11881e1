#pragma once
// What every parameter dialog of a tool that writes one raster shares
// besides its controls: the tool context, the output section's state, the
// anchors, and the handlers of loading, unloading and the browse, Manual and
// Cancel buttons, each reporting an error under its own procedure name and
// the dialog's source. A dialog supplies its anchors, its enabling rule, the
// clearing of its request and whatever else it holds.

#include <memory>
#include <vector>

#include "common/OutputTarget.h"
#include "common/ToolContext.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "ui/AnchorObjectList.h"
#include "ui/DialogSupport.h"
#include "ui/raster_output/RasterOutputSection.h"

namespace forms {
class CommandButton;
}  // namespace forms

namespace quarnel {

class clsExtension;

class RasterOutputDialog : public forms::Form {
 protected:
  // The dialog's controls the shared handlers use.
  struct SharedControls {
    forms::ComboBox& cbxFormat;
    forms::TextBox& txtOutput;
    forms::CommandButton& cmdGetWorkspace;
    forms::CommandButton& cmdManual;
    forms::CommandButton& cmdCancel;
    forms::CommandButton& cmdOK;
  };

  // `source` names the dialog in error reports; `browseTitle` titles the
  // browse dialog.
  RasterOutputDialog(const char* formName, const char* source, const char* browseTitle);
  // Connects the browse, Manual and Cancel buttons; called by the dialog's
  // constructor once its controls exist.
  void UseControls(const SharedControls& controls);

  // The anchor modes, registered by Form_Load in this order.
  virtual std::vector<ControlAnchor> Anchors() = 0;
  // Enables OK (and what else the dialog's rule says); reports as an inner
  // procedure, so the handler that called it shows the error.
  virtual void CheckEnable() = 0;
  // Cancel: the dialog's result property and its own record to nothing.
  virtual void ClearRequest() = 0;
  // Form_Unload: what the dialog holds besides the shared state.
  virtual void ReleaseOwnState() {}

  // Topmost, placed, fitted to OK, anchored, then CheckEnable.
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

  clsExtension& Extension() const;
  void CheckEnableHandler(const char* procedure);
  // OK's checked output into the request's six output members, the format
  // as the list shows it (RasterOutputLines reports them).
  template <class Request>
  void TakeOutput(Request& record, const OutputTarget& target) const {
    record.FormatKey = target.formatKey;
    record.FormatName = cbxFormat_->Text();
    record.OutputName = target.name;
    record.IsGeodatabase = target.isGeodatabase;
    record.OutputWorkspace = target.workspace;
    record.FileExtension = target.extension;
  }
  const char* Source() const { return source_; }

  ToolContext context_;
  RasterOutputSection output_;

 private:
  void cmdGetWorkspace_Click();
  void cmdManual_Click();
  void cmdCancel_Click();

  const char* source_;
  const char* browseTitle_;
  forms::ComboBox* cbxFormat_ = nullptr;
  forms::TextBox* txtOutput_ = nullptr;
  forms::CommandButton* cmdOK_ = nullptr;
  std::unique_ptr<AnchorObjectList> anchors_;
};

}  // namespace quarnel
