/*
 * Registers the command and, on a click, passes RunToolCommand the dialog type, the getter and
 * setter of the request in the extension and the computation, so that dialog and computation meet
 * only in that one record.
 */
#include "tools/dova_zezars/cmdTermini.h"

#include "common/ErrorHandling.h"
#include "shell/ClassRegistration.h"
#include "tools/dova_zezars/LandFacetTermini.h"
#include "tools/dova_zezars/TerminiRequest.h"
#include "tools/dova_zezars/frmIdentifyTermini.h"
#include "ui/command/ToolCommand.h"

namespace quarnel {
namespace {
// Constructed during static initialisation, so the name is registered without a call from
// elsewhere.
const ClassRegistrar terminiRegistrar("cmdTermini", [] { return std::make_shared<cmdTermini>(); });
}  // namespace

void cmdTermini::OnClick() {
  try {
    RunToolCommand<frmIdentifyTermini, TerminiRequest>(application_, extension_, SourceName(),
                                                       &clsExtension::frmTerminiResponse,
                                                       &clsExtension::SetfrmTerminiResponse, &CalcLandFacetTermini);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
