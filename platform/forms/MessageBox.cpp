/*
 * Passes message box requests to the current driver and maps between button sets, answer codes and
 * answer names.
 */
#include "platform/forms/MessageBox.h"

#include "platform/forms/Driver.h"

namespace forms {

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
  return CurrentDriver().AnswerMessageBox(MessageBoxRequest{prompt, buttons, title.empty() ? "Quarnel" : title});
}

std::vector<int> MessageBoxAnswers(int buttons) {
  // The low three bits select the button set and the other flags lie above them: vbYesNo +
  // vbQuestion is 36, and 36 & 7 gives 4. A set not listed here offers OK alone.
  switch (buttons & 7) {
    case vbOKCancel:
      return {vbOK, vbCancel};
    case vbYesNoCancel:
      return {vbYes, vbNo, vbCancel};
    case vbYesNo:
      return {vbYes, vbNo};
    default:
      return {vbOK};
  }
}

int MessageBoxAnswerCode(const std::string& name) {
  if (name == "OK" || name == "Ok" || name == "ok") return vbOK;
  if (name == "Cancel" || name == "cancel") return vbCancel;
  if (name == "Yes" || name == "yes") return vbYes;
  if (name == "No" || name == "no") return vbNo;
  return 0;
}

const char* MessageBoxAnswerName(int code) {
  switch (code) {
    case vbOK:
      return "OK";
    case vbCancel:
      return "Cancel";
    case vbYes:
      return "Yes";
    case vbNo:
      return "No";
    default:
      return "?";
  }
}

}  // namespace forms
