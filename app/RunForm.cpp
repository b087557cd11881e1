// The run form: one command of the library with its dialogs answered by a
// script (ScreenRunForm.cpp: by the user on screen); reports to standard
// output, --verbose progress to standard error.
#include <chrono>
#include <cstdio>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "app/ProgressEcho.h"
#include "platform/forms/Form.h"
#include "platform/forms/ScriptedDriver.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/StatusBar.h"
#include "platform/os/Clock.h"
#include "platform/os/Threads.h"

namespace app {

namespace {

// On the real clock a meter is echoed at most four times a second; on a
// fake clock every change is, so a script's progress output is exact.
constexpr int64_t kRealClockEchoMs = 250;

std::shared_ptr<ProgressEcho> MakeEcho(bool realClock) {
  auto out = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  auto steady = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  return std::make_shared<ProgressEcho>(out, steady, realClock ? kRealClockEchoMs : 0);
}

void EchoProgress(forms::ScriptDriver& driver, host::Application& application, bool realClock) {
  auto echo = MakeEcho(realClock);
  application.StatusBar()->SetEcho([echo](const std::string& text) { echo->Status(text); });
  application.StatusBar()->ProgressBar()->SetObserver([echo](const host::StepProgressor& bar) {
    if (!bar.Visible()) return echo->MeterEnded("progress bar");
    echo->Meter("progress bar", StepProgressLine(bar.MinRange(), bar.MaxRange(), bar.Position(), bar.Message()));
  });
  driver.SetRefreshObserver([echo](forms::Form& form) {
    if (form.IsModal() || !form.Visible()) return;
    if (auto line = MeterFormLine(form)) echo->Meter(form.Name(), *line);
  });
  driver.SetHideObserver([echo](forms::Form& form) { echo->MeterEnded(form.Name()); });
}

std::string ControlsHint(const Arguments& args) {
  return "\n  ('quarnel-host controls " + args.document + " --command " + args.command +
         "' lists the first dialog's controls; docs/scripts.md has every form)";
}

}  // namespace

int RunCommandForm(const Arguments& args) {
  if (args.script.empty()) return RunCommandOnScreen(args);
  std::shared_ptr<forms::ScriptDriver> driver;
  if (!Succeeds([&] { driver = forms::ScriptDriver::FromFile(args.script); },
                "the script '" + args.script + "' cannot be used: ")) {
    return kExitUsage;
  }
  LoadedExtension extension;
  if (!Succeeds([&] { extension = LoadExtension(args.library); })) return kExitUsage;

  driver->SetLog([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  driver->SetShowObserver([](forms::Form& form, bool) { PrintReport(form); });
  forms::SetDriver(driver);

  auto application = NewApplication();
  if (args.verbose) EchoProgress(*driver, *application, !std::dynamic_pointer_cast<os::FakeClock>(driver->Clock()));

  auto finish = [&](int status) {
    if (args.log) std::fputs(application->Log().Text().c_str(), stderr);
    // The run went on with the threads it got; say why it was slower.
    if (const std::string refusal = os::ThreadRefusal(); !refusal.empty())
      PrintError("note: the run had fewer threads than it asked for: " + refusal);
    forms::SetDriver(nullptr);
    return status;
  };

  try {
    application->Start(extension.registry, args.document);
    // What the document reader kept unread, said where the user sees it.
    PrintDocumentWarnings(*application);
  } catch (const forms::DriverError& e) {
    PrintError(e.what());
    forms::ScriptDriver::CloseOpenForms();
    application->Shutdown();
    return finish(kExitUsage);
  } catch (const std::exception& e) {
    PrintError(e.what());
    return finish(kExitUsage);
  }

  if (!KnowsCommand(*application, args)) {
    application->Shutdown();
    return finish(kExitUsage);
  }

  int status = kExitOk;
  std::string caught;
  try {
    if (!application->RunCommand(args.command)) {
      PrintError("the command '" + args.command + "' is not enabled");
      status = kExitReported;
    }
  } catch (const forms::DriverError& e) {
    caught = e.what();
  }
  // A command may catch the driver's error and report it as its own; the
  // script still did not match.
  const std::string failure = driver->Failure().empty() ? caught : driver->Failure();
  if (!failure.empty()) {
    PrintError("the script does not match the dialogs shown: " + failure + ControlsHint(args));
    forms::ScriptDriver::CloseOpenForms();
    status = kExitUsage;
  } else if (!driver->Finished()) {
    PrintError("the script does not match the dialogs shown: action " + std::to_string(driver->NextAction() + 1) +
               " was never run (the command ended before it)");
    status = kExitUsage;
  }

  if (status != kExitUsage &&
      !Succeeds([&] { application->SaveDocument(args.document); }, "cannot save the document: ")) {
    status = kExitReported;
  }
  application->Shutdown();
  if (status == kExitOk && (!application->ErrorDialog()->Shown().empty() || !application->PendingErrors().empty()))
    status = kExitReported;
  return finish(status);
}

}  // namespace app
