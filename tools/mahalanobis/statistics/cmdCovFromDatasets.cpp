#include "tools/mahalanobis/statistics/cmdCovFromDatasets.h"

#include "common/ErrorHandling.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MapDocument.h"
#include "shell/ClassRegistration.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/MahalanobisWizard.h"
#include "tools/mahalanobis/shared/WizardReport.h"
#include "tools/mahalanobis/shared/frmCovSourceBasic.h"
#include "tools/mahalanobis/shared/frmGridLayersBasic.h"
#include "tools/mahalanobis/statistics/StatMatricesFromGeoDatasets.h"
#include "tools/mahalanobis/statistics/frmSaveTablesGeneral.h"
#include "ui/progress/OpenMeters.h"

namespace quarnel {
namespace {

const ClassRegistrar covFromDatasetsRegistrar("cmdCovFromDatasets",
                                              [] { return std::make_shared<cmdCovFromDatasets>(); });

// The statistics wizard ends when its InputStep reaches 4.
constexpr int32_t kStatisticsWizardExit = 4;

void ClearCovWizardRecords(clsExtension& extension) {
  extension.SetfrmCovSourceReturn(nullptr);
  extension.SetfrmGridLayersReturn(nullptr);
  extension.SetStatsSaveCorrelationOptions(nullptr);
  extension.SetStatsSaveCovOptions(nullptr);
  extension.SetStatsSaveInvCovOptions(nullptr);
  extension.SetStatsSaveMeansOptions(nullptr);
  extension.SetStatsSaveSpearmanOptions(nullptr);
  extension.SetStatsSaveCorrelation(false);
  extension.SetStatsSaveCov(false);
  extension.SetStatsSaveInvCov(false);
  extension.SetStatsSaveMeans(false);
  extension.SetStatsSaveSpearman(false);
  extension.SetfrmCovBasicReloadParams(nullptr);
}

}  // namespace

cmdCovFromDatasets::~cmdCovFromDatasets() { ReleaseAllMeters(); }

void cmdCovFromDatasets::OnClick() {
  try {
    if (!application_ || !document_ || !extension_)
      RaiseError(host::err::ObjectNotSet, "The command has no application, document or extension",
                 "Quarnel." + ClassName());
    clsExtension& extension = *extension_;
    ClearCovWizardRecords(extension);
    const ToolContext context{application_, document_, extension_, kStatisticsWizard};
    // Nothing to compute unless the wizard ended with the last step's OK.
    if (!MahalanobisWizard<frmCovSourceBasic, frmGridLayersBasic, frmSaveTablesGeneral>(context).Run(
            kStatisticsWizardExit))
      return;

    ComputeAndShowReport(
        extension, [&] { return StatMatricesFromGeoDatasets(extension, application_, document_); }, ReportText::Plain);
    extension.SetfrmCovSourceReturn(nullptr);
    extension.SetfrmGridLayersReturn(nullptr);
    document_->UpdateDocument();
    application_->EndCommand(true);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
