// The gui form: the document in a desktop window, its commands' dialogs on
// screen. Built only with the screen layer.
#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/forms/Driver.h"
#include "platform/host/app/Application.h"
#if QUARNEL_HAVE_SCREEN
#include "app/ScreenModule.h"
#include "platform/screen/ScreenEntry.h"
#endif

namespace app {

#if QUARNEL_HAVE_SCREEN

// Screen and display are checked first, so a machine that cannot show a window is told so before
// the library is loaded.
int RunGui(const Arguments& args) {
  std::string why;
  const screen::ScreenEntry* screen = OpenScreen(&why);
  if (!screen) {
    PrintError("'gui' opens a window, but " + why);
    return kExitUsage;
  }
  if (!screen->displayAvailable(&why)) {
    PrintError("'gui' opens a window and needs a display, but " + why);
    return kExitUsage;
  }
  // Declared before the application and therefore destroyed after it, so the library is still held
  // while the application goes away.
  LoadedExtension extension;
  if (!Succeeds([&] { extension = LoadExtension(args.library); })) return kExitUsage;
  // Must be in place before Start, because error reports raised while starting are shown through
  // the current driver.
  forms::SetDriver(screen->makeDriver(nullptr));
  auto application = NewApplication();
  int status = kExitOk;
  if (Succeeds([&] { application->Start(extension.registry, args.document); })) {
    PrintDocumentWarnings(*application);
    screen->runDesktop(application, args.document);
    application->Shutdown();
    // Read after Shutdown, so that errors left pending by the shutdown count too.
    if (!application->PendingErrors().empty()) status = kExitReported;
  } else {
    status = kExitUsage;
  }
  // Reached whether or not Start worked, so the screen driver does not stay installed.
  forms::SetDriver(nullptr);
  return status;
}

#else

int RunGui(const Arguments&) {
  PrintError("this quarnel-host was built without the screen layer (QUARNEL_SCREEN=OFF); 'gui' is not available");
  return kExitUsage;
}

#endif

}  // namespace app
