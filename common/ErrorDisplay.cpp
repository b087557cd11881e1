// The display routines of the error reporter: the host's error-report dialog
// and the fallback message box.

#include <functional>
#include <memory>

#include "common/ErrorHandling.h"
#include "platform/forms/Driver.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/ErrorDialog.h"
#include "platform/os/Beep.h"

namespace quarnel {

namespace {

constexpr const char* kErrorDialogClass = "ErrorDialogClass";

// One dialog per run, created on first use and then reused; the factory is
// the host's, taken from the registry the library was registered with.
struct ErrorDialogState {
  std::function<std::shared_ptr<os::Object>()> factory;
  std::shared_ptr<host::ErrorDialog> dialog;
};

ErrorDialogState& DialogState() {
  thread_local ErrorDialogState state;
  return state;
}

host::ErrorDialog& TheErrorDialog() {
  ErrorDialogState& state = DialogState();
  if (!state.dialog) {
    if (state.factory) {
      state.dialog = host::Query<host::ErrorDialog>(state.factory());
    } else {
      // No host registered the library (a unit test calling procedures
      // directly): a dialog of our own that reports to the current driver.
      auto dialog = std::make_shared<host::ErrorDialog>();
      dialog->SetPresenter(
          [](const std::string& text, bool modal) { forms::CurrentDriver().ShowErrorReport(text, modal); });
      state.dialog = std::move(dialog);
    }
  }
  return *state.dialog;
}

}  // namespace

void SetErrorDialogRegistry(host::ClassRegistry* registry) {
  ErrorDialogState& state = DialogState();
  state.dialog.reset();
  state.factory = nullptr;
  if (registry) AdoptErrorDialogClass(*registry);
}

void AdoptErrorDialogClass(const host::ClassRegistry& registry) {
  ErrorDialogState& state = DialogState();
  if (state.factory) return;
  if (const host::ClassInfo* info = registry.Find(kErrorDialogClass)) {
    state.factory = info->factory;
    state.dialog.reset();  // a stand-in made before the host's class was known
  }
}

void ShowErrorReportDialog(const std::string& locationText, const std::string& description, int32_t /*parentWindow*/) {
  host::ErrorDialog& dialog = TheErrorDialog();
  dialog.SetText(ErrorReportText(locationText, description));
  dialog.Show(true);
}

void ShowErrorMessageBox(const std::string& locationText, const std::string& description) {
  os::Beep();
  forms::MsgBox(ErrorMessageBoxText(locationText, description), forms::vbOKOnly + forms::vbExclamation,
                "Unexpected Program Error");
}

void ShowErrorMessageBoxEx(const std::string& locationText, const std::string& description, int32_t /*parentWindow*/,
                           bool& /*answer*/) {
  ShowErrorMessageBox(locationText, description);
}

}  // namespace quarnel
