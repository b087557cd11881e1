/*
 * Registers the invert command under its class name and leaves the course of a click to
 * RunToolCommand, with InvertRaster as the work.
 */
#include "tools/raster_tools/cmdInvert.h"

#include "common/ErrorHandling.h"
#include "shell/ClassRegistration.h"
#include "tools/raster_tools/Quarn_Functions.h"
#include "tools/raster_tools/frmInvertRaster.h"
#include "ui/command/ToolCommand.h"

namespace quarnel {
namespace {
const ClassRegistrar invertRegistrar("cmdInvert", [] { return std::make_shared<cmdInvert>(); });
}  // namespace

void cmdInvert::OnClick() {
  try {
    // The request type must fit the dialog, both extension members and InvertRaster alike, so
    // change them together.
    RunToolCommand<frmInvertRaster, InvertRequest>(application_, extension_, SourceName(),
                                                   &clsExtension::frmInvertReturn, &clsExtension::SetfrmInvertReturn,
                                                   &InvertRaster, CommandEnding::AfterClearing);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
