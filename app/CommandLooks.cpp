// Looking at each command of the menus with the form explorer.
#include <deque>
#include <set>

#include "app/ScriptReference.h"
#include "platform/forms/Driver.h"
#include "platform/host/app/Application.h"

namespace app {

namespace {

// How deep the look presses: a button of the first dialog, then a button of
// the form that one opens.
constexpr size_t kLookDepth = 2;

// One run of the command with the explorer pressing `path` from `start` on.
std::shared_ptr<FormExplorer> Look(const LoadedExtension& extension, const std::string& documentPath,
                                   const std::string& progID, const LookStart& start,
                                   const std::vector<std::string>& path) {
  // The explorer has to be the driver before the command runs, as it answers the dialogs. Each
  // look starts a fresh application, so a path is replayed from the beginning.
  auto explorer = std::make_shared<FormExplorer>(path, start);
  forms::SetDriver(explorer);
  auto application = NewApplication();
  try {
    application->Start(extension.registry, documentPath);
    application->RunCommand(progID);
  } catch (...) {
    // Same order as on the normal way out: the application is shut down while the driver is still
    // set, then the driver is cleared so that it does not carry over into the next look.
    application->Shutdown();
    forms::SetDriver(nullptr);
    throw;
  }
  application->Shutdown();
  forms::SetDriver(nullptr);
  return explorer;
}

// With reachedBy "cmdNext" and an empty state this gives "the look through cmdNext".
std::string StartName(const LookStart& start) {
  return "the look " + (start.reachedBy.empty() ? std::string("at the first dialog") : "through " + start.reachedBy) +
         (start.state.empty() ? "" : " " + start.state);
}

// Adds one run's findings to the command's look. A form is known by name and state together, and
// the first sighting is kept; error reports are appended without such a test. Failures concern
// scripted starts only, and a mismatch takes precedence over a script that left no dialog waiting.
void Merge(CommandLook& look, const FormExplorer& explorer, const LookStart& start) {
  for (const auto& seen : explorer.Forms()) {
    bool known = false;
    for (const auto& have : look.forms) known = known || (have.form.name == seen.form.name && have.state == seen.state);
    if (!known) look.forms.push_back(seen);
  }
  for (const auto& error : explorer.ErrorReports()) look.errors.push_back(error);
  if (!start.script.empty() && !explorer.StartFailure().empty())
    look.failures.push_back(StartName(start) + ": " + explorer.StartFailure());
  else if (!start.script.empty() && !explorer.HandedOver())
    look.failures.push_back(StartName(start) + ": the command ended before a dialog waited");
}

}  // namespace

std::vector<CommandLook> LookAtCommands(const LoadedExtension& extension, const std::string& documentPath,
                                        const LookStarts& startsOf) {
  // Collected with an application of its own, which is shut down before the first look begins.
  std::vector<MenuCommand> commands;
  {
    auto application = std::make_shared<host::Application>();
    application->Start(extension.registry, documentPath);
    commands = MenuCommands(application->Toolbars());
    application->Shutdown();
  }
  std::vector<CommandLook> looks;
  for (const auto& command : commands) {
    CommandLook look;
    look.command = command;
    // The plain start comes first, so its sightings win in Merge over those of the scripted
    // starts.
    std::vector<LookStart> starts = {LookStart{}};
    if (startsOf)
      for (auto& start : startsOf(command.progID)) starts.push_back(std::move(start));
    for (const auto& start : starts) {
      // A breadth-first queue that begins with one empty path: the dialog as it opens, with
      // nothing pressed.
      std::deque<std::vector<std::string>> paths = {{}};
      std::set<std::string> expanded;  // forms whose buttons were queued
      while (!paths.empty()) {
        const std::vector<std::string> path = paths.front();
        paths.pop_front();
        auto explorer = Look(extension, documentPath, command.progID, start, path);
        Merge(look, *explorer, start);
        const auto& levels = explorer->Levels();
        // The key is the form the last button was pressed on plus the button: levels "frmA",
        // "frmB" and path "cmdX", "cmdY" give "frmB.cmdY". If that level was not reached, the
        // button stands alone.
        if (!path.empty())
          look.effects[levels.size() >= path.size() ? levels[path.size() - 1] + "." + path.back() : path.back()] =
              explorer->Effects();
        // Stops at the depth limit, or when the last press led to no further form; the second test
        // also keeps the index below in range.
        if (path.size() >= kLookDepth || levels.size() <= path.size()) continue;
        const std::string& reached = levels[path.size()];
        // A form reached through several buttons has its own buttons queued once per start.
        if (!expanded.insert(reached).second) continue;
        for (const auto& seen : explorer->Forms()) {
          if (seen.form.name != reached) continue;
          for (const auto& button : seen.buttons) {
            auto next = path;
            next.push_back(button);
            paths.push_back(next);
          }
        }
      }
    }
    looks.push_back(std::move(look));
  }
  return looks;
}

}  // namespace app
