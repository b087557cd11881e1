/*
 * Registers the command with the shell and, on a click, hands the dialog and the transform to
 * RunToolCommand, with the extension's getter and setter as the slot through which the request
 * passes.
 */
#include "tools/mahalanobis/chi_square/cmdRasteX2Transform.h"

#include "common/ErrorHandling.h"
#include "shell/ClassRegistration.h"
#include "tools/mahalanobis/chi_square/RasterChiSquareTransform.h"
#include "tools/mahalanobis/chi_square/frmChiSquareRaster.h"
#include "ui/command/ToolCommand.h"

namespace quarnel {
namespace {
// Each call of the factory makes a new command object.
const ClassRegistrar rasteX2TransformRegistrar("cmdRasteX2Transform",
                                               [] { return std::make_shared<cmdRasteX2Transform>(); });
}  // namespace

// Exceptions end here as an error report instead of leaving through the click callback.
void cmdRasteX2Transform::OnClick() {
  try {
    RunToolCommand<frmChiSquareRaster, ChiSquareRequest>(
        application_, extension_, SourceName(), &clsExtension::frmChiSquareRasterReturn,
        &clsExtension::SetfrmChiSquareRasterReturn, &RasterChiSquareTransform, CommandEnding::UpdateDocument);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
