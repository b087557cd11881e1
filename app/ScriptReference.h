#pragma once
// The script reference (docs/scripts.md), written from the code itself: the
// actions from the scripted driver's vocabulary, and for each command of the
// menus the forms it shows before its job starts, with their controls, as a
// look at the running library finds them. A renamed control or a new
// command changes the reference, and the check in the tests says so.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/FormExplorer.h"
#include "app/HostCommands.h"
#include "app/HostSupport.h"

namespace app {

struct CommandLook {
  MenuCommand command;
  std::vector<SeenForm> forms;                              // the first dialog first
  std::map<std::string, std::vector<std::string>> effects;  // "frmSlope3.cmdReset" -> "opens frmClassNames3"
  std::vector<std::string> errors;                          // error reports met while looking
  std::vector<std::string> failures;                        // starts that did not reach their form
};

// The further starts of a command's looks (its wizard's later steps, its
// dialogs in other states), besides its first dialog.
using LookStarts = std::function<std::vector<LookStart>(const std::string& progID)>;

// Opens the document once per look; from the first dialog and from each
// further start, presses each button that is neither OK nor Cancel on the
// form reached and on the forms those open (two levels).
std::vector<CommandLook> LookAtCommands(const LoadedExtension& extension, const std::string& documentPath,
                                        const LookStarts& startsOf = {});

// The Markdown text; `documentFolder` is written as "<document folder>" so
// the text does not depend on where the look ran.
std::string WriteScriptReference(const std::vector<CommandLook>& looks, const std::string& documentFolder);

}  // namespace app
