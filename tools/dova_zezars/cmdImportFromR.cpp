#include "tools/dova_zezars/cmdImportFromR.h"

#include <exception>
#include <memory>

#include "common/ErrorHandling.h"
#include "common/ReplacedOutputs.h"
#include "common/ToolContext.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "platform/os/Clipboard.h"
#include "shell/ClassRegistration.h"
#include "shell/WizardLoop.h"
#include "shell/clsExtension.h"
#include "tools/dova_zezars/LandFacetFunctions.h"
#include "tools/import_r/frmRImport_1.h"
#include "tools/import_r/frmRImport_2.h"
#include "tools/import_r/frmRImport_3.h"
#include "tools/import_r/frmRImport_4.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

const ClassRegistrar registrar("cmdImportFromR", [] { return std::make_shared<cmdImportFromR>(); });

void ClearStepRecords(clsExtension& extension) {
  extension.SetfrmImportStep1Return(nullptr);
  extension.SetfrmImportStep2Return(nullptr);
  extension.SetfrmImportStep3Return(nullptr);
}

// The viewer, and the report on the clipboard before the viewer shows it,
// whatever the user does there: as plain text and, for a rich-text report,
// as rich text too.
void ShowLandFacetReport(const std::string& report) {
  auto viewer = forms::MakeForm<frmReportDialog>();
  viewer->SetReport(report);
  viewer->txtReport.SetLocked(false);
  viewer->SetCaption("Analysis Report:");
  const std::string plain = viewer->txtReport.Text();
  os::Clipboard::Clear();
  os::Clipboard::SetText(plain);
  if (report.rfind("{\\rtf", 0) == 0)
    os::Clipboard::SetRtf(report);
  else
    os::Clipboard::SetText(plain);
  viewer->Show(forms::vbModal);
}

// An output step 1 set aside is settled when the command ends, whichever way:
// deleted where the run wrote its replacement, put back everywhere else.
// Settling must not hide the error that ended the command.
void SettleOutputsQuietly() noexcept {
  try {
    SettleReplacedOutputs();
  } catch (...) {
  }
}

template <class Dialog>
void UnloadAndRelease(std::shared_ptr<Dialog>& dialog) {
  if (dialog && dialog->IsLoaded()) forms::Unload(*dialog);
  dialog.reset();
}

}  // namespace

void cmdImportFromR::OnClick() {
  std::shared_ptr<frmRImport_1> step1;
  std::shared_ptr<frmRImport_2> step2;
  std::shared_ptr<frmRImport_3> step3;
  std::shared_ptr<frmRImport_4> step4;
  try {
    // A command whose OnCreate failed has no application to work in.
    if (!application_ || !document_ || !extension_)
      RaiseError(host::err::ObjectNotSet, "The command has no application, document or extension",
                 "Quarnel." + SourceName());
    clsExtension& ext = *extension_;
    ClearStepRecords(ext);
    const ToolContext context{application_, document_, extension_};
    step1 = forms::MakeForm<frmRImport_1>();
    step2 = forms::MakeForm<frmRImport_2>();
    step3 = forms::MakeForm<frmRImport_3>();
    step4 = forms::MakeForm<frmRImport_4>();
    RunWizardLoop(ext, kImportWizardExit,
                  {[&] { ShowWizardStep(*step1, context); }, [&] { ShowWizardStep(*step2, context); },
                   [&] { ShowWizardStep(*step3, context); }, [&] { ShowWizardStep(*step4, context); }});
    UnloadAndRelease(step1);
    UnloadAndRelease(step2);
    UnloadAndRelease(step3);
    UnloadAndRelease(step4);
    if (!ext.ShouldContinue()) {
      ClearStepRecords(ext);
      SettleReplacedOutputs();
      return;
    }
    std::string report = CalcLandFacetRaster(context);
    // The run is done: a set-aside raster that cannot be deleted is an
    // error of its own, reported after the report of the run is shown.
    std::exception_ptr settling;
    try {
      SettleReplacedOutputs();
    } catch (...) {
      settling = std::current_exception();
    }
    ShowLandFacetReport(report);
    ClearStepRecords(ext);
    document_->UpdateDocument();
    application_->EndCommand(true);
    if (settling) std::rethrow_exception(settling);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
    step1.reset();
    step2.reset();
    step3.reset();
    step4.reset();
    if (extension_) ClearStepRecords(*extension_);
    SettleOutputsQuietly();
  }
}

}  // namespace quarnel
