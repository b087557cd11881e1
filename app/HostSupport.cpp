/*
 * Gives the quarnel-host forms their shared steps: finding and loading the library, holding and
 * reading a document, setting up an application and printing messages and reports.
 * ReadDocumentFile and HoldDocument print their own error and return null, while LoadExtension and
 * RefuseControlCharacters let exceptions reach the caller, which is expected to run them through
 * Succeeds. Errors and warnings go to stderr and report text to stdout, so that output can be
 * piped on its own.
 */
#include "app/HostSupport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/HostCommands.h"
#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"
#include "platform/forms/RichTextBox.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/DocumentFile.h"
#include "platform/host/app/LibraryLoader.h"
#include "platform/host/render/Bitmap.h"
#include "platform/os/ControlCharacters.h"
#include "platform/os/FileLock.h"
#include "platform/os/Files.h"

namespace app {

namespace {

// How long a form waits for another process to let go of its document.
constexpr std::chrono::milliseconds kDocumentPatience{3000};

}  // namespace

// Prefixes the program's name, so its messages can be told apart when several programs share one
// stderr.
void PrintError(const std::string& text) { std::fprintf(stderr, "quarnel-host: %s\n", text.c_str()); }

// An empty answer from ControlCharacterIn means there is nothing to refuse. The message quotes the
// text in escaped form, so the control characters themselves are not sent to the terminal.
void RefuseControlCharacters(const std::string& what, const std::string& text) {
  const std::string where = os::ControlCharacterIn(text);
  if (!where.empty())
    throw std::runtime_error(what + " '" + os::WithControlCharactersEscaped(text) + "' holds " + where +
                             ", which no file, folder or layer name may hold");
}

std::string DefaultLibraryPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path dir = ec ? std::filesystem::current_path() : exe.parent_path();
#ifdef QUARNEL_LIBRARY_FROM_PROGRAM
  // Installed, the library has a folder of its own (cmake/QuarnelInstall.cmake).
  const auto installed = (dir / QUARNEL_LIBRARY_FROM_PROGRAM / "libquarnel.so").lexically_normal();
  // The installed place is used only if the file is there; a failed lookup counts as absent and
  // falls through to the build tree's path.
  if (std::filesystem::exists(installed, ec)) return installed.string();
#endif
  return (dir / ".." / "lib" / "libquarnel.so").lexically_normal().string();
}

// Returns the lock, which the caller must keep for as long as it works on the document, or null
// once the reason has been printed.
std::unique_ptr<os::FileLock> HoldDocument(const Arguments& args) {
  auto lock = std::make_unique<os::FileLock>(args.document);
  std::string doing = "quarnel-host " + args.form + " " + args.document;
  if (!args.command.empty()) doing += " --command " + args.command;
  // The clean-up below must wait for the lock: without it, a temporary copy might belong to a
  // writer that is still saving.
  if (lock->Acquire(doing, kDocumentPatience)) {
    // A holder killed while it saved left its half-written copy; no one else
    // removes it.
    os::RemoveDeadWritersTemporaries(args.document);
    return lock;
  }
  // Asked before blaming another holder, because a lock file that cannot be trusted needs
  // different advice from one in use.
  if (!lock->Untrusted().empty()) {
    PrintError("cannot hold '" + args.document + "': its lock file '" + lock->LockPath() + "' " + lock->Untrusted() +
               ", not a lock file this program can trust, so it was neither used nor written; the document was left "
               "as it is. When no other program works on the document, remove '" +
               lock->LockPath() + "' and try again.");
    return nullptr;
  }
  PrintError("'" + args.document + "' is held by " + lock->OtherHolder() +
             "; it was left as it is. Try again when that one has finished.");
  return nullptr;
}

// Library and registry are returned together, since the registry's classes come from the library.
// The resource folder is set only after both steps worked: "/opt/q/lib/libquarnel.so" gives
// "/opt/q/lib/resources".
LoadedExtension LoadExtension(const std::string& libraryPath) {
  const std::string path = libraryPath.empty() ? DefaultLibraryPath() : libraryPath;
  LoadedExtension loaded;
  loaded.library = host::LoadedLibrary::Open(path);
  loaded.registry = std::make_shared<host::ClassRegistry>();
  loaded.library->RegisterClasses(*loaded.registry);
  // Bitmaps and documents sit next to the library.
  host::SetResourceFolder((std::filesystem::path(path).parent_path() / "resources").string());
  return loaded;
}

// Warnings do not fail the read; they are printed and the document is still returned. If the read
// throws, only the error is printed.
std::shared_ptr<host::MapDocument> ReadDocumentFile(const std::string& path) {
  std::shared_ptr<host::MapDocument> document;
  std::vector<std::string> warnings;
  if (!Succeeds([&] { document = host::ReadMapDocument(path, &warnings); })) return nullptr;
  for (const auto& w : warnings) PrintError("warning: " + w);
  return document;
}

// The presenter asks for the current driver at each report, so a driver installed or replaced
// later is still the one used.
std::shared_ptr<host::Application> NewApplication() {
  auto application = std::make_shared<host::Application>();
  application->ErrorDialog()->SetPresenter(
      [](const std::string& text, bool modal) { forms::CurrentDriver().ShowErrorReport(text, modal); });
  return application;
}

// Takes the warnings from the application's log, so it has to be called after Start has opened the
// document.
void PrintDocumentWarnings(host::Application& application) {
  for (const auto& entry : application.Log().Find("DocumentWarning")) PrintError("warning: " + entry.args);
}

bool KnowsCommand(host::Application& application, const Arguments& args) {
  if (application.FindCommand(args.command)) return true;
  PrintError("'" + args.command + "' is not a command of the library ('quarnel-host menu " + args.document +
             "' lists them)");
  return false;
}

// Does nothing for other forms, so it can be called for any form shown. The cast gives null both
// for a missing control and for one of another type.
void PrintReport(forms::Form& form) {
  if (form.Name() != "frmReportDialog") return;
  auto* box = dynamic_cast<forms::RichTextBox*>(form.Control("txtReport"));
  if (!box) return;
  std::string text = WithLf(box->Text());
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stdout);
  std::fflush(stdout);
}

// At a CR it writes one LF and skips an LF that follows, so a CR LF pair does not become two line
// ends.
std::string WithLf(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace app
