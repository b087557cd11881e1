/*
 * Registers the command class under its name during static initialization and connects its click
 * to the TPI dialog and computation.
 */
#include "tools/tpi/cmdTPI.h"

#include "common/ErrorHandling.h"
#include "shell/ClassRegistration.h"
#include "tools/tpi/TPI_Code.h"
#include "tools/tpi/frmBasicTPI.h"
#include "ui/command/ToolCommand.h"

namespace quarnel {
namespace {
const ClassRegistrar registrar("cmdTPI", [] { return std::make_shared<cmdTPI>(); });
}  // namespace

void cmdTPI::OnClick() {
  try {
    // Getter and setter must address the same extension slot that frmBasicTPI stores its request
    // in.
    RunToolCommand<frmBasicTPI, TPIRequest>(application_, extension_, SourceName(), &clsExtension::frmTPIReturn,
                                            &clsExtension::SetfrmTPIReturn, &Create_TPI);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
