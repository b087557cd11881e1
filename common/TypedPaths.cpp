/*
 * Turns the text of a path box into an absolute path and rejects text holding a control character,
 * either as a line for a list of problems or with a message box. Both checks rest on
 * os::ControlCharacterIn, whose empty answer means that nothing was found.
 */
#include "common/TypedPaths.h"

#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/TextControls.h"
#include "platform/os/ControlCharacters.h"
#include "platform/os/Files.h"

namespace quarnel {

std::string TypedPath(const std::string& text) { return os::AbsolutePath(text); }

std::string PathTextProblem(const std::string& text) {
  const std::string where = os::ControlCharacterIn(text);
  return where.empty() ? ""
                       : "the path '" + os::WithControlCharactersEscaped(text) + "' holds " + where +
                             ", which no file or folder name may hold";
}

bool TakesPathText(forms::TextBox& box) {
  const std::string text = box.Text();
  const std::string where = os::ControlCharacterIn(text);
  if (where.empty()) return true;
  // The path is shown escaped, so that the offending character can be seen in the message.
  forms::MsgBox("The path '" + os::WithControlCharactersEscaped(text) + "' holds " + where + "." + kCrLf + kCrLf +
                    "No file or folder name may hold a control character: please type the path again.",
                forms::vbOKOnly, "Invalid Path:");
  if (box.EffectivelyVisible() && box.EffectivelyEnabled()) box.SetFocus();
  return false;
}

}  // namespace quarnel
