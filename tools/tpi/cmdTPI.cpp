#include "tools/tpi/cmdTPI.h"

#include "platform/forms/Form.h"
#include "platform/host/Application.h"
#include "shell/ClassRegistration.h"
#include "shell/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "tools/tpi/TPI_Code.h"
#include "tools/tpi/ToolRun.h"
#include "tools/tpi/frmBasicTPI.h"

namespace quarnel {
namespace {
const ClassRegistrar registrar("cmdTPI", [] { return std::make_shared<cmdTPI>(); });
}  // namespace

void cmdTPI::OnClick() {
  try {
    ToolContext context{application_, application_->Document(), extension_};
    if (!context.Extension) RaiseError(91, "The Quarnel extension is not loaded", "Quarnel.cmdTPI");
    // A dialog that never reaches its OK must leave no earlier answer behind.
    context.Extension->SetShouldContinue(false);
    context.Extension->SetfrmTPIReturn(nullptr);
    {
      auto dialog = forms::MakeForm<frmBasicTPI>();
      dialog->ArcApplication(context);
      dialog->Show(1);
    }
    FinishTerrainCommand(
        context,
        [&] {
          auto request = context.Extension->frmTPIReturn();
          if (!request) return std::string("Function failed...");
          return Create_TPI(context, *request);
        },
        [&] { context.Extension->SetfrmTPIReturn(nullptr); });
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
