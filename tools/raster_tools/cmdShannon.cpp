/*
 * Registers the Shannon command and, on a click, runs the shared tool course with the diversity
 * dialog, its request and CreateDiversityRaster.
 */
#include "tools/raster_tools/cmdShannon.h"

#include "common/ErrorHandling.h"
#include "shell/ClassRegistration.h"
#include "tools/raster_tools/Quarn_Functions.h"
#include "tools/raster_tools/frmLayerID.h"
#include "ui/command/ToolCommand.h"

namespace quarnel {
namespace {
const ClassRegistrar shannonRegistrar("cmdShannon", [] { return std::make_shared<cmdShannon>(); });
}  // namespace

void cmdShannon::OnClick() {
  try {
    // Both member pointers must name the same request, since the dialog's result reaches the work
    // through the extension.
    RunToolCommand<frmLayerID, DiversityRequest>(application_, extension_, SourceName(),
                                                 &clsExtension::frmLayerIDReturn, &clsExtension::SetfrmLayerIDReturn,
                                                 &CreateDiversityRaster, CommandEnding::UpdateDocument);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
