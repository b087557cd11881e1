// quarnel-host: the host program. It makes, adds to and lists map documents,
// stores a layer's selection in one, shows the library's menus, runs one of
// its commands with a scripted user or on screen, lists the controls of a
// command's dialogs and opens a document in a desktop window; the forms that
// may change a document hold it while they run.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/os/FileLock.h"
#include "platform/os/Files.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  app::Arguments args;
  try {
    args = app::ParseArguments(words);
  } catch (const app::UsageError& e) {
    std::fprintf(stderr, "quarnel-host: %s\n", e.what());
    std::string form = !words.empty() ? words[0] : "";
    std::fputs(app::FormHelp(form).c_str(), stderr);
    return app::kExitUsage;
  }
  if (args.help) {
    std::fputs(app::FormHelp(args.form).c_str(), stdout);
    return app::kExitOk;
  }
  int status = app::kExitUsage;
  std::unique_ptr<os::FileLock> held;
  try {
    if (app::HoldsDocument(args.form) && !(held = app::HoldDocument(args)))
      status = app::kExitUsage;
    else if (args.form == "new")
      status = app::RunNew(args);
    else if (args.form == "add")
      status = app::RunAdd(args);
    else if (args.form == "layers")
      status = app::RunLayers(args);
    else if (args.form == "select")
      status = app::RunSelect(args);
    else if (args.form == "menu")
      status = app::RunMenu(args);
    else if (args.form == "controls")
      status = app::RunControls(args);
    else if (args.form == "gui")
      status = app::RunGui(args);
    else
      status = app::RunCommandForm(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel-host: %s\n", e.what());
  }
  // Opening data may have made the session's temporary folder; leave none behind.
  try {
    os::RemoveSessionTempFolder();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel-host: %s\n", e.what());
  }
  return status;
}
