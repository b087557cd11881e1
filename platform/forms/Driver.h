#pragma once
// Everything a user would see or answer goes through the current driver: the
// test driver in unit tests, the scripted driver in the host program, a screen
// renderer some day.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace forms {

class Form;

struct MessageBoxRequest {
  std::string prompt;
  int buttons = 0;
  std::string title;
};

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  std::string title;
  std::string filter;
  int filterIndex = 1;
  std::string fileName;
  std::string initDir;
  std::string defaultExt;
  int32_t flags = 0;
};

struct FileDialogAnswer {
  bool confirmed = false;
  std::string path;
};

struct PrinterRequest {
  int copies = 1;
  int32_t flags = 0;
  std::string outputPath;  // the printer's current output
};

struct PrinterAnswer {
  bool confirmed = false;
  std::string outputPath;
};

enum class BrowseKind { Open, Save };

struct BrowseRequest {
  BrowseKind kind = BrowseKind::Open;
  std::string title;
  std::string buttonCaption;
  std::string startingLocation;
  std::string defaultName;
  std::vector<std::string> filters;  // filter names, e.g. "RasterDatasetBrowseFilter"
  bool multiSelect = false;
};

struct BrowseAnswer {
  bool confirmed = false;
  std::vector<std::string> paths;  // open
  std::string location;            // save
  std::string name;                // save
  std::optional<std::string> category;
};

// A driver refused an action or met a dialog it has no answer for; the index
// is the script action concerned (-1 when there is none).
class DriverError : public std::runtime_error {
 public:
  explicit DriverError(const std::string& message, int actionIndex = -1)
      : std::runtime_error(message), actionIndex(actionIndex) {}
  int actionIndex;
};

// The test driver met a dialog with no queued answer.
class UnexpectedDialog : public DriverError {
 public:
  using DriverError::DriverError;
};

class Driver {
 public:
  virtual ~Driver() = default;
  virtual void RunModal(Form&) = 0;  // returns when the form is hidden or unloaded
  virtual void ModelessShown(Form&) {}
  virtual void ModelessHidden(Form&) {}
  virtual int Pump() = 0;  // DoEvents: due timers and ready actions; returns events run
  virtual int AnswerMessageBox(const MessageBoxRequest&) = 0;
  virtual FileDialogAnswer AnswerFileDialog(const FileDialogRequest&) = 0;
  virtual PrinterAnswer AnswerPrinter(const PrinterRequest&) = 0;
  virtual BrowseAnswer AnswerBrowse(const BrowseRequest&) = 0;
  virtual void ShowErrorReport(const std::string& text, bool modal) = 0;
  virtual void Refreshed(Form&) {}

  // Notices for transcripts and observers (default: nothing).
  virtual void FormLoaded(Form&) {}
  virtual void FormShown(Form&, bool modal) { (void)modal; }
  virtual void FormHidden(Form&) {}
  virtual void FormUnloaded(Form&) {}
  virtual void EventFired(Form&, const std::string& control, const std::string& event) {
    (void)control;
    (void)event;
  }
  virtual void FocusMoved(Form&, const std::string& control) { (void)control; }
  virtual void Recorded(const std::string& what) { (void)what; }
};

// The default driver is a test driver that fails on any interaction.
void SetDriver(std::shared_ptr<Driver> driver);  // null restores the default
Driver& CurrentDriver();
std::shared_ptr<Driver> CurrentDriverPtr();

// Every exception escaping an event or Form_* handler (driver errors excepted:
// they end the run) is handed here; the default prints it to stderr.
using UnhandledErrorHandler = std::function<void(std::exception_ptr)>;
void SetUnhandledErrorHandler(UnhandledErrorHandler handler);  // empty restores the default
void ReportUnhandled(std::exception_ptr error);

// Fires due timers of every loaded form; returns how many fired. Drivers call it.
int FireDueTimers();

}  // namespace forms
