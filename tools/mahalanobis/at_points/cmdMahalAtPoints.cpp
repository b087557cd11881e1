#include "tools/mahalanobis/at_points/cmdMahalAtPoints.h"

#include "common/ErrorHandling.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "shell/ClassRegistration.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/at_points/MahalanobisAtPoints.h"
#include "tools/mahalanobis/at_points/frmCovSourceVector.h"
#include "tools/mahalanobis/at_points/frmPointOutputOptions.h"
#include "tools/mahalanobis/shared/MahalanobisWizard.h"
#include "tools/mahalanobis/shared/WizardReport.h"
#include "tools/mahalanobis/shared/WizardStep.h"
#include "tools/mahalanobis/shared/frmGridLayersBasic.h"
#include "ui/progress/OpenMeters.h"

namespace quarnel {
namespace {

const ClassRegistrar mahalAtPointsRegistrar("cmdMahalAtPoints", [] { return std::make_shared<cmdMahalAtPoints>(); });

constexpr int32_t kWizardExit = 4;

// What this wizard leaves in the extension beside what both Mahalanobis
// wizards leave.
void ClearAtPointsWizardRecords(clsExtension& extension) {
  ClearMahalanobisWizardRecords(extension);
  extension.SetfrmMahalVectorSource(nullptr);
  extension.SetfrmMahalOutputOptions(nullptr);
}

void ClearRunRecords(clsExtension& extension) {
  extension.SetProgressMeterForm(nullptr);
  extension.SetfrmMahalOutputOptions(nullptr);
  extension.SetfrmMahalVectorSource(nullptr);
  extension.SetfrmGridLayersReturn(nullptr);
}

// True when the wizard ended with the last step's OK.
bool RunWizard(const ToolContext& context) {
  clsExtension& extension = *context.Extension;
  MahalanobisWizard<frmCovSourceVector, frmGridLayersBasic, frmPointOutputOptions> wizard(context);
  frmPointOutputOptions& output = wizard.Get<frmPointOutputOptions>();
  output.PointFeatureLayer(nullptr);
  return wizard.Run(kWizardExit, [&](int32_t shown) {
    // Step 3 lists the fields of the layer step 1 chose.
    if (shown != 1 || !extension.ShouldContinue()) return;
    const auto chosen = extension.frmMahalVectorSource();
    output.PointFeatureLayer(chosen && chosen->Points ? chosen->Points->Layer : nullptr);
    // Taking the layer runs the step's activation, which counts as a cancel
    // until its own buttons say otherwise; step 1 did end with Next.
    extension.SetShouldContinue(true);
  });
}

}  // namespace

cmdMahalAtPoints::~cmdMahalAtPoints() { ReleaseAllMeters(); }

void cmdMahalAtPoints::OnClick() {
  try {
    if (!application_ || !document_ || !extension_)
      RaiseError(host::err::ObjectNotSet, "The command has no application, document or extension",
                 "Quarnel." + ClassName());
    clsExtension& extension = *extension_;
    ClearAtPointsWizardRecords(extension);
    const ToolContext context{application_, document_, extension_, kPointsWizard};
    if (RunWizard(context)) {
      ComputeAndShowReport(
          extension, [&] { return MahalanobisAtPoints(extension, application_, document_); }, ReportText::Rich);
      document_->UpdateDocument();
      application_->EndCommand(true);
    }
    ClearRunRecords(extension);
  } catch (...) {
    if (extension_) ClearRunRecords(*extension_);
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
