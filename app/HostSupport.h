#pragma once
// What the forms of quarnel-host share: error printing, loading the library,
// starting an application whose error reports go to the current driver.

#include <exception>
#include <memory>
#include <string>

#include "app/Arguments.h"

namespace forms {
class Form;
}

namespace os {
class FileLock;
}

namespace host {
class Application;
class ClassRegistry;
class LoadedLibrary;
class MapDocument;
}  // namespace host

namespace app {

void PrintError(const std::string& text);  // "quarnel-host: <text>" on standard error

// Runs one step of a form; false, after printing the prefix and the error,
// when the step throws.
template <class Step>
bool Succeeds(const Step& step, const std::string& prefix = "") {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    PrintError(prefix + e.what());
    return false;
  }
}

// The loaded library and its registered classes (the library stays loaded
// while this lives).
struct LoadedExtension {
  std::shared_ptr<host::LoadedLibrary> library;
  std::shared_ptr<host::ClassRegistry> registry;
};
// --library or the default path; the resource folder beside it. Throws.
LoadedExtension LoadExtension(const std::string& libraryPath);

// Holds args.document for this process while the form runs, so that no two
// processes save over each other's work: another holder is waited for a
// few seconds. Null, after saying which process holds it, when it stays held,
// or naming the lock file, when that cannot be trusted.
std::unique_ptr<os::FileLock> HoldDocument(const Arguments& args);

// Throws std::runtime_error when `text`, a path or a name given on the
// command line as `what` ("the --raster path", "the --name"), holds a
// control character, which no file, folder or layer name may hold: a line
// end or an escape in a layer's name would reach every list and script.
void RefuseControlCharacters(const std::string& what, const std::string& text);

// The map document at `path`, with what its reader left unread said as
// warnings; null, after saying why, when it cannot be read.
std::shared_ptr<host::MapDocument> ReadDocumentFile(const std::string& path);

// A new application whose error-report dialog shows through the current driver.
std::shared_ptr<host::Application> NewApplication();
// What the document reader of a started application kept unread, or could
// not open, on standard error.
void PrintDocumentWarnings(host::Application& application);

// Whether the library has the command args.command; says where to look when not.
bool KnowsCommand(host::Application& application, const Arguments& args);

// The report viewer's text on standard output (other forms print nothing).
void PrintReport(forms::Form& form);

// CR LF and lone CR as LF, for printing report texts.
std::string WithLf(const std::string& text);

}  // namespace app
