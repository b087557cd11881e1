#include "tools/mahalanobis/surface/cmdMahalanobis.h"

#include "common/ErrorHandling.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "shell/ClassRegistration.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/MahalanobisWizard.h"
#include "tools/mahalanobis/shared/WizardReport.h"
#include "tools/mahalanobis/shared/WizardStep.h"
#include "tools/mahalanobis/surface/MahalanobisRaster.h"
#include "tools/mahalanobis/surface/frmCovSource.h"
#include "tools/mahalanobis/surface/frmGridLayers.h"
#include "ui/progress/OpenMeters.h"

namespace quarnel {
namespace {

const ClassRegistrar mahalanobisRegistrar("cmdMahalanobis", [] { return std::make_shared<cmdMahalanobis>(); });

// The wizard ends when its InputStep reaches 3.
constexpr int32_t kRasterWizardExit = 3;

}  // namespace

cmdMahalanobis::~cmdMahalanobis() { ReleaseAllMeters(); }

void cmdMahalanobis::OnClick() {
  try {
    if (!application_ || !document_ || !extension_)
      RaiseError(host::err::ObjectNotSet, "The command has no application, document or extension",
                 "Quarnel." + ClassName());
    clsExtension& extension = *extension_;
    ClearMahalanobisWizardRecords(extension);
    const ToolContext context{application_, document_, extension_, 0};
    // Nothing to compute unless the wizard ended with step 2's OK.
    if (!MahalanobisWizard<frmCovSource, frmGridLayers>(context).Run(kRasterWizardExit)) return;

    // The computation starts the meter and leaves it open, its button reading
    // "Close", when it has something to show beside the report.
    ComputeAndShowReport(
        extension, [&] { return MahalanobisRaster(extension, application_, document_); }, ReportText::Rich);

    extension.SetfrmCovReloadParams(nullptr);
    extension.SetfrmCovBasicReloadParams(nullptr);
    extension.SetfrmCovSourceReturn(nullptr);
    extension.SetfrmGridLayersReturn(nullptr);
    extension.SetfrmLayerIDReturn(nullptr);
    document_->UpdateDocument();
    application_->EndCommand(true);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
