/*
 * Ties the 4-class dialog, its Slope4Request and its raster function together for RunToolCommand,
 * and registers the command by name.
 */
#include "tools/slope_position/cmdSlope4.h"

#include "common/ErrorHandling.h"
#include "shell/ClassRegistration.h"
#include "tools/slope_position/SlopeClassRaster.h"
#include "tools/slope_position/frmSlope4.h"
#include "ui/command/ToolCommand.h"

namespace quarnel {
namespace {
const ClassRegistrar slope4Registrar("cmdSlope4", [] { return std::make_shared<cmdSlope4>(); });
}  // namespace

void cmdSlope4::OnClick() {
  try {
    // Getter, setter and raster function must all belong to Slope4Request, the record type named
    // in the template arguments.
    RunToolCommand<frmSlope4, Slope4Request>(application_, extension_, SourceName(), &clsExtension::frmSlope4Return,
                                             &clsExtension::SetfrmSlope4Return, &Create_Sample_4_Class_SlopeClass);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
