/*
 * Registers a maker for the 3-class command during static initialisation and, on a click, hands
 * RunToolCommand the dialog and record types, the extension's getter and setter for the request,
 * and the function that builds the raster.
 */
#include "tools/slope_position/cmdSlope3.h"

#include "common/ErrorHandling.h"
#include "shell/ClassRegistration.h"
#include "tools/slope_position/SlopeClassRaster.h"
#include "tools/slope_position/frmSlope3.h"
#include "ui/command/ToolCommand.h"

namespace quarnel {
namespace {
const ClassRegistrar slope3Registrar("cmdSlope3", [] { return std::make_shared<cmdSlope3>(); });
}  // namespace

void cmdSlope3::OnClick() {
  try {
    RunToolCommand<frmSlope3, Slope3Request>(application_, extension_, SourceName(), &clsExtension::frmSlope3Return,
                                             &clsExtension::SetfrmSlope3Return, &Create_Sample_3_Class_SlopeClass);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
