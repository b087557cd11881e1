/*
 * Opens the about box modally when the menu command is clicked and passes failures to the common
 * error handler.
 */
#include "ui/about/cmdAbout.h"

#include "common/ErrorHandling.h"
#include "platform/forms/Form.h"
#include "shell/ClassRegistration.h"
#include "ui/about/frmAbout.h"

namespace quarnel {

namespace {
const ClassRegistrar registrar("cmdAbout", [] { return std::make_shared<cmdAbout>(); });
}  // namespace

void cmdAbout::OnClick() {
  try {
    auto box = forms::MakeForm<frmAbout>();
    // Must come before Show, which returns only once the box is closed.
    box->ArcApplication(application_);
    box->Show(forms::vbModal);
  } catch (...) {
    HandleProcedureError(true, "ICommand_OnClick", SourceName());
  }
}

}  // namespace quarnel
