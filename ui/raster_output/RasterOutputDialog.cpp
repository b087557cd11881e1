/*
 * Runs the shared life of a dialog that writes one raster: loading anchors it and applies the
 * subclass's enabling rule, browsing changes the output and applies the rule again, and cancelling
 * clears the request and unloads. UseControls must run before loading or browsing, because the
 * handlers work through the control pointers it stores. Each event handler catches its exceptions
 * and reports them under a procedure name.
 */
#include "ui/raster_output/RasterOutputDialog.h"

#include <string>

#include "common/ErrorHandling.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "shell/clsExtension.h"

namespace quarnel {

RasterOutputDialog::RasterOutputDialog(const char* formName, const char* source, const char* browseTitle)
    : forms::Form(formName), source_(source), browseTitle_(browseTitle) {}

// The stored pointers refer to the dialog's controls, not to the struct, so a temporary struct
// will do, but the controls must live as long as the dialog.
void RasterOutputDialog::UseControls(const SharedControls& controls) {
  cbxFormat_ = &controls.cbxFormat;
  txtOutput_ = &controls.txtOutput;
  cmdOK_ = &controls.cmdOK;
  controls.cmdGetWorkspace.Click = [this] { cmdGetWorkspace_Click(); };
  controls.cmdManual.Click = [this] { cmdManual_Click(); };
  controls.cmdCancel.Click = [this] { cmdCancel_Click(); };
}

clsExtension& RasterOutputDialog::Extension() const {
  if (!context_.Extension)
    RaiseError(host::err::ObjectNotSet, "The dialog has no extension", std::string("Quarnel.") + source_);
  return *context_.Extension;
}

void RasterOutputDialog::Form_Load() {
  try {
    anchors_ = LoadParameterDialog(*this, *cmdOK_, Anchors());
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "Form_Load", source_);
  }
}

void RasterOutputDialog::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    anchors_.reset();
    output_.Clear();
    ReleaseOwnState();
    context_ = ToolContext{};
  } catch (...) {
    HandleProcedureError(true, "Form_Unload", source_);
  }
}

void RasterOutputDialog::CheckEnableHandler(const char* procedure) {
  try {
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, procedure, source_);
  }
}

void RasterOutputDialog::cmdGetWorkspace_Click() {
  try {
    output_.Browse(browseTitle_, *cbxFormat_, *txtOutput_, hWnd());
    // Also after a cancel: an input whose own edit checks nothing (a typed
    // list text, a threshold box) is checked here.
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "cmdGetWorkspace_Click", source_);
  }
}

void RasterOutputDialog::cmdManual_Click() {
  try {
    OpenUserManual();
  } catch (...) {
    HandleProcedureError(true, "cmdManual_Click", source_);
  }
}

void RasterOutputDialog::cmdCancel_Click() {
  try {
    Extension().SetShouldContinue(false);
    // Clearing comes before unloading, because Form_Unload empties context_ and an override that
    // reaches the extension would then raise an error.
    ClearRequest();
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdCancel_Click", source_);
  }
}

}  // namespace quarnel
