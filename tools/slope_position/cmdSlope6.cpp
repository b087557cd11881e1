/*
 * Registers the 6-class command and, on a click, passes its dialog, record type and raster
 * function to RunToolCommand.
 */
#include "tools/slope_position/cmdSlope6.h"

#include "common/ErrorHandling.h"
#include "shell/ClassRegistration.h"
#include "tools/slope_position/SlopeClassRaster.h"
#include "tools/slope_position/frmSlope6.h"
#include "ui/command/ToolCommand.h"

namespace quarnel {
namespace {
const ClassRegistrar slope6Registrar("cmdSlope6", [] { return std::make_shared<cmdSlope6>(); });
}  // namespace

void cmdSlope6::OnClick() {
  try {
    // The getter and setter address the same extension property that the dialog fills, which is
    // how the request gets from one to the other.
    RunToolCommand<frmSlope6, Slope6Request>(application_, extension_, SourceName(), &clsExtension::frmSlope6Return,
                                             &clsExtension::SetfrmSlope6Return, &Create_Sample_6_Class_SlopeClass);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
