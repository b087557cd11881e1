#pragma once
// The forms of quarnel-host. Each returns the process exit status:
// 0 success, 1 an error report was raised, 2 usage or input errors.

#include <memory>
#include <string>
#include <vector>

#include "app/Arguments.h"

namespace host {
class MapDocument;
struct MenuNode;
}  // namespace host

namespace app {

inline constexpr int kExitOk = 0;
inline constexpr int kExitReported = 1;
inline constexpr int kExitUsage = 2;

int RunNew(const Arguments& args);
int RunAdd(const Arguments& args);
int RunLayers(const Arguments& args);
int RunSelect(const Arguments& args);
int RunMenu(const Arguments& args);
int RunCommandForm(const Arguments& args);
int RunControls(const Arguments& args);
// run without a script: the dialogs on screen.
int RunCommandOnScreen(const Arguments& args);
int RunGui(const Arguments& args);

// <program dir>/../lib/quarnel/libquarnel.so when installed, else (the build
// tree) <program dir>/../lib/libquarnel.so
std::string DefaultLibraryPath();

// A document holding the given layers and tables in order; throws naming
// the file that cannot be added.
std::shared_ptr<host::MapDocument> MakeDocument(const std::vector<LayerArgument>& layers);

// Every command the menus offer, in menu order, once each.
struct MenuCommand {
  std::string progID;
  std::string caption;  // without access keys
};
std::vector<MenuCommand> MenuCommands(const std::vector<host::MenuNode>& toolbars);

}  // namespace app
