// The run form without a script: the command's dialogs on screen, answered
// by the user; reports are printed as well, as a scripted run prints them.
#include <cstdio>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"
#include "platform/host/app/Application.h"
#if QUARNEL_HAVE_SCREEN
#include "app/ScreenModule.h"
#include "platform/screen/ScreenEntry.h"
#endif

namespace app {

#if QUARNEL_HAVE_SCREEN

// Checks the layer and the display before loading the library, so a machine without a screen gets
// its hint first. The driver is set before the application is made, because the application's
// error dialog shows through the current driver.
int RunCommandOnScreen(const Arguments& args) {
  std::string why;
  const screen::ScreenEntry* screen = OpenScreen(&why);
  if (!screen) {
    PrintError("'run' without --script shows the dialogs on screen, but " + why +
               "; give --script SCRIPT.json to answer them from a script instead");
    return kExitUsage;
  }
  if (!screen->displayAvailable(&why)) {
    PrintError("'run' without --script shows the dialogs on screen and needs a display, but " + why +
               "; give --script SCRIPT.json to answer them from a script instead");
    return kExitUsage;
  }
  LoadedExtension extension;
  if (!Succeeds([&] { extension = LoadExtension(args.library); })) return kExitUsage;
  forms::SetDriver(screen->makeDriver([](forms::Form& form, bool) { PrintReport(form); }));
  auto application = NewApplication();
  // Each return after SetDriver goes through here, so the log is printed on request and the driver
  // is released while the application still exists.
  auto finish = [&](int status) {
    if (args.log) std::fputs(application->Log().Text().c_str(), stderr);
    forms::SetDriver(nullptr);
    return status;
  };
  if (!Succeeds([&] { application->Start(extension.registry, args.document); })) return finish(kExitUsage);
  PrintDocumentWarnings(*application);
  if (!KnowsCommand(*application, args)) {
    application->Shutdown();
    return finish(kExitUsage);
  }
  int status = kExitOk;
  if (!application->RunCommand(args.command)) {
    PrintError("the command '" + args.command + "' is not enabled");
    status = kExitReported;
  }
  // Runs after a command that was not enabled as well; a failed save leaves kExitReported.
  if (!Succeeds([&] { application->SaveDocument(args.document); }, "cannot save the document: "))
    status = kExitReported;
  application->Shutdown();
  // Checked after Shutdown, so errors met while closing also turn kExitOk into kExitReported.
  if (status == kExitOk && (!application->ErrorDialog()->Shown().empty() || !application->PendingErrors().empty()))
    status = kExitReported;
  return finish(status);
}

#else

// Keeps the same signature, so RunCommandForm calls it alike in both builds. An undefined
// QUARNEL_HAVE_SCREEN counts as 0 in #if and selects this one.
int RunCommandOnScreen(const Arguments&) {
  PrintError("this quarnel-host was built without the screen layer (QUARNEL_SCREEN=OFF); give --script SCRIPT.json");
  return kExitUsage;
}

#endif

}  // namespace app
