#include "tools/slope_position/cmdLandform10.h"

#include "common/ErrorHandling.h"
#include "platform/forms/MessageBox.h"
#include "shell/ClassRegistration.h"

namespace quarnel {
namespace {
const ClassRegistrar registrar("cmdLandform10", [] { return std::make_shared<cmdLandform10>(); });
}  // namespace

void cmdLandform10::OnClick() {
  try {
    // No caption of its own: the box shows the library's title.
    forms::MsgBox("Placeholder for 10-Category Landform Tool...", forms::vbOKOnly);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
