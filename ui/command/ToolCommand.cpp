#include "ui/command/ToolCommand.h"

#include "common/ReplacedOutputs.h"

#include "platform/forms/Form.h"
#include "platform/host/app/ActiveView.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/Geometry.h"
#include "shell/clsExtension.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {

void ShowReport(const std::string& report) {
  auto viewer = forms::MakeForm<frmReportDialog>();
  viewer->SetReport(report);
  viewer->Show(forms::vbModal);
}

void FinishToolCommand(const ToolContext& context, const std::function<std::string()>& compute,
                       const std::function<void()>& clearRequest, CommandEnding ending) {
  auto view = context.Document->FocusMap();
  const host::Envelope extent = view->Extent();
  view->PartialRefresh(host::refresh_phase::Foreground, nullptr, &extent);
  context.Application->DoEvents();
  context.Application->EndCommand(true);
  if (!context.Extension->ShouldContinue()) {
    // An output set aside for a run that does not come goes back.
    SettleReplacedOutputs();
    return;
  }
  std::string report;
  try {
    report = compute();
  } catch (...) {
    // The run's own error is the one to raise; the outputs it set aside
    // are settled all the same.
    try {
      SettleReplacedOutputs();
    } catch (...) {
    }
    throw;
  }
  // The run is over: an output it replaced goes now, one it failed to
  // replace comes back.
  SettleReplacedOutputs();
  ShowReport(report);
  clearRequest();
  if (ending == CommandEnding::AfterClearing) return;
  context.Document->UpdateDocument();
  context.Application->EndCommand(true);
}

}  // namespace quarnel
