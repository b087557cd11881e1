// The controls form: a look at a command's first dialog, for writing its
// script. The dialog is cancelled and the document is not saved.
#include <cstdio>

#include "app/ControlListing.h"
#include "app/FormExplorer.h"
#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/forms/Driver.h"
#include "platform/host/app/Application.h"

namespace app {

int RunControls(const Arguments& args) {
  LoadedExtension extension;
  if (!Succeeds([&] { extension = LoadExtension(args.library); })) return kExitUsage;
  auto explorer = std::make_shared<FormExplorer>();
  forms::SetDriver(explorer);
  struct RestoreDriver {
    ~RestoreDriver() { forms::SetDriver(nullptr); }
  } restore;
  auto application = NewApplication();
  if (!Succeeds([&] { application->Start(extension.registry, args.document); })) return kExitUsage;
  if (!application->FindCommand(args.command)) {
    PrintError("'" + args.command + "' is not a command of the library ('quarnel-host menu " + args.document +
               "' lists them)");
    application->Shutdown();
    return kExitUsage;
  }
  if (!application->RunCommand(args.command)) PrintError("the command '" + args.command + "' is not enabled");
  application->Shutdown();
  for (const auto& report : explorer->ErrorReports()) std::fprintf(stderr, "Error report:\n%s\n", report.c_str());
  if (explorer->Forms().empty()) {
    PrintError("the command '" + args.command + "' showed no dialog");
    return explorer->ErrorReports().empty() ? kExitOk : kExitReported;
  }
  std::fputs(FormatControls(explorer->Forms().front().form).c_str(), stdout);
  return explorer->ErrorReports().empty() ? kExitOk : kExitReported;
}

}  // namespace app
