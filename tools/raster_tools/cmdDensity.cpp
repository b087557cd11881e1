/*
 * Registers the density command and, on a click, gives RunToolCommand the dialog and request
 * types, the extension's member pair for the request, and the function that does the work.
 */
#include "tools/raster_tools/cmdDensity.h"

#include "common/ErrorHandling.h"
#include "shell/ClassRegistration.h"
#include "tools/raster_tools/Quarn_Functions.h"
#include "tools/raster_tools/frmDensityRaster.h"
#include "ui/command/ToolCommand.h"

namespace quarnel {
namespace {
// Constructed during static initialization, so the factory is handed over without a call from
// elsewhere.
const ClassRegistrar registrar("cmdDensity", [] { return std::make_shared<cmdDensity>(); });
}  // namespace

void cmdDensity::OnClick() {
  try {
    RunToolCommand<frmDensityRaster, DensityRequest>(
        application_, extension_, SourceName(), &clsExtension::frmDensityReturn, &clsExtension::SetfrmDensityReturn,
        &CreateDensityRaster, CommandEnding::UpdateDocument);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
