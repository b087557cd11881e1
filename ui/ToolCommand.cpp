/*
 * Runs the end of a tool command, from refreshing the map to showing the computed report, and
 * offers the report window on its own.
 */
#include "ui/ToolCommand.h"

#include "platform/forms/Form.h"
#include "platform/host/app/ActiveView.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/Geometry.h"
#include "shell/clsExtension.h"
#include "ui/frmReportDialog.h"

namespace quarnel {

void ShowReport(const std::string& report) {
  auto viewer = forms::MakeForm<frmReportDialog>();
  viewer->txtReport.SetTextRTF(report);
  viewer->Show(forms::vbModal);
}

void FinishToolCommand(const ToolContext& context, const std::function<std::string()>& compute,
                       const std::function<void()>& clearRequest, CommandEnding ending) {
  auto view = context.Document->FocusMap();
  const host::Envelope extent = view->Extent();
  view->PartialRefresh(host::refresh_phase::Foreground, nullptr, &extent);
  context.Application->DoEvents();
  context.Application->EndCommand(true);
  // Stopping here skips the computation and also leaves the request uncleared.
  if (!context.Extension->ShouldContinue()) return;
  // The report is modal, so the request is cleared only after the user closes it; an exception
  // from compute skips the clearing.
  ShowReport(compute());
  clearRequest();
  if (ending == CommandEnding::AfterClearing) return;
  context.Document->UpdateDocument();
  context.Application->EndCommand(true);
}

}  // namespace quarnel
