#include "tools/mahalanobis/shared/WizardReport.h"

#include "platform/forms/Form.h"
#include "shell/clsExtension.h"
#include "ui/progress/OpenMeters.h"
#include "ui/progress/frmKelProgressMeter.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {

void ComputeAndShowReport(clsExtension& extension, const std::function<std::string()>& compute, ReportText text) {
  auto meter = forms::MakeForm<frmKelProgressMeter>();
  extension.SetProgressMeterForm(meter);
  const std::string report = compute();
  extension.SetProgressMeterForm(nullptr);
  auto viewer = forms::MakeForm<frmReportDialog>();
  if (text == ReportText::Rich)
    viewer->SetReport(report);
  else
    viewer->txtReport.SetText(report);
  viewer->txtReport.SetLocked(false);
  viewer->SetCaption("Analysis Report:");
  viewer->Show(forms::vbModal);
  // A meter still on the screen stays there, as the export's does, until the
  // user presses its Close; a hidden one ("Close When Finished...") goes.
  if (meter->IsLoaded() && meter->Visible()) KeepMeterOpen(meter);
}

}  // namespace quarnel
