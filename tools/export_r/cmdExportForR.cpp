/*
 * Registers the command under its class name and, on a click, hands a shared runner the dialog
 * type, the extension's accessors for the request and the export function to run on it.
 */
#include "tools/export_r/cmdExportForR.h"

#include "common/ErrorHandling.h"
#include "shell/ClassRegistration.h"
#include "tools/export_r/ExportRequest.h"
#include "tools/export_r/ZudaVivadFunctions.h"
#include "tools/export_r/frmRasterExportLayerID.h"
#include "ui/command/ToolCommand.h"
#include "ui/progress/OpenMeters.h"

namespace quarnel {
namespace {
const ClassRegistrar registrar("cmdExportForR", [] { return std::make_shared<cmdExportForR>(); });
}  // namespace

cmdExportForR::~cmdExportForR() { ReleaseAllMeters(); }

void cmdExportForR::OnClick() {
  try {
    RunToolCommand<frmRasterExportLayerID, ExportRequest>(
        application_, extension_, SourceName(), &clsExtension::frmRasterExportLayerIDReturn,
        &clsExtension::SetfrmRasterExportLayerIDReturn, &ExportRastersToTable);
  } catch (...) {
    // The error report names ICommand_OnClick as the procedure, not OnClick.
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
