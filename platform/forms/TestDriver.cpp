/*
 * Drives forms from a test: the test queues its answers and handlers beforehand, and the driver
 * uses each one up when a form or dialog asks for it. Dialog answers are taken in the order
 * queued, modal handlers by form name, and pump actions when their predicate holds. A modal form
 * or dialog with nothing queued throws UnexpectedDialog. What happens is also written line by line
 * to one transcript, which a test can search after the run.
 */
#include "platform/forms/TestDriver.h"

#include "platform/forms/Form.h"
#include "platform/forms/MessageBox.h"

namespace forms {
namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Where(Form& f, const std::string& control) { return control.empty() ? f.Name() : f.Name() + "." + control; }

}  // namespace

TestDriver::TestDriver(bool installClock) : clock_(std::make_shared<os::FakeClock>()), installedClock_(installClock) {
  if (installClock) {
    previousClock_ = os::CurrentClock();
    os::SetClock(clock_);
  }
}

TestDriver::~TestDriver() {
  // Puts the earlier clock back only while this driver's clock is still the current one, so a
  // clock set later by other code stays in place.
  if (installedClock_ && os::CurrentClock() == clock_) os::SetClock(previousClock_);
}

void TestDriver::OnModal(const std::string& formName, ModalHandler handler) {
  modals_.push_back(Modal{formName, std::move(handler)});
}

void TestDriver::OnPump(std::function<bool()> predicate, std::function<void(Actions&)> action) {
  pumpActions_.push_back(PumpAction{std::move(predicate), std::move(action)});
}

void TestDriver::ExpectMessageBox(int answer, const std::string& substring) {
  msgAnswers_.push_back(MsgAnswer{answer, substring});
}
void TestDriver::ExpectFileDialog(FileDialogAnswer answer) { fileAnswers_.push_back(std::move(answer)); }
void TestDriver::ExpectPrinter(PrinterAnswer answer) { printerAnswers_.push_back(std::move(answer)); }
void TestDriver::ExpectBrowse(BrowseAnswer answer) { browseAnswers_.push_back(std::move(answer)); }

void TestDriver::AdvanceClock(int64_t ms) {
  // The clock moves before the pump, so timers and predicates are checked once, at the new time,
  // however large the step.
  clock_->Advance(ms);
  Pump();
}

bool TestDriver::TranscriptHas(const std::string& line) const {
  // Compares whole lines, so a part of a line does not match.
  for (const auto& l : transcript_)
    if (l == line) return true;
  return false;
}

size_t TestDriver::PendingCount() const {
  // Counts pump actions as well as handlers and answers; zero means that everything queued was
  // used.
  return modals_.size() + pumpActions_.size() + msgAnswers_.size() + fileAnswers_.size() + printerAnswers_.size() +
         browseAnswers_.size();
}

void TestDriver::RunModal(Form& form) {
  // A form already unloaded or hidden has nothing to wait for, so it uses up no handler.
  if (!form.IsLoaded() || !form.Visible()) return;
  for (auto it = modals_.begin(); it != modals_.end(); ++it) {
    if (it->form != form.Name()) continue;
    // The handler is moved out and its entry erased before the call, because it may open another
    // modal form or queue more handlers, which would invalidate the iterator. Two handlers for the
    // same form therefore serve two showings, in the order they were added.
    ModalHandler handler = std::move(it->handler);
    modals_.erase(it);
    handler(form, actions_);
    // The handler must hide or unload the form itself, since returning from here ends the modal
    // wait.
    if (form.IsLoaded() && form.Visible())
      throw DriverError("Modal form '" + form.Name() + "' is still open after its test handler");
    return;
  }
  transcript_.push_back("unexpected modal " + form.Name());
  throw UnexpectedDialog("No test handler for the modal form '" + form.Name() + "'");
}

void TestDriver::ModelessShown(Form&) {}
void TestDriver::ModelessHidden(Form&) {}

int TestDriver::Pump() {
  ++pumps_;
  int n = FireDueTimers();
  for (size_t i = 0; i < pumpActions_.size();) {
    // An action with an empty predicate does not run and stays pending.
    if (pumpActions_[i].predicate && pumpActions_[i].predicate()) {
      auto action = std::move(pumpActions_[i].action);
      // Erased before it runs, so an action that pumps again cannot start itself twice. The index
      // stays put because the next entry slides into its place: after entry 0 of three runs, the
      // old entry 1 is tested at 0. Indexing also survives actions that add entries, which a loop
      // iterator would not.
      pumpActions_.erase(pumpActions_.begin() + static_cast<long>(i));
      action(actions_);
      ++n;
    } else {
      ++i;
    }
  }
  return n;
}

int TestDriver::AnswerMessageBox(const MessageBoxRequest& r) {
  // Recorded before any check, so the request can be inspected even when the box turns out to be
  // unexpected.
  messageBoxes_.push_back(r);
  const std::string head = "msgbox " + Quote(r.title) + " " + Quote(r.prompt) + " buttons=" + std::to_string(r.buttons);
  if (msgAnswers_.empty()) {
    transcript_.push_back(head + " -> unexpected");
    throw UnexpectedDialog("Unexpected message box " + Quote(r.title) + ": " + r.prompt);
  }
  // Copied because pop_front destroys the queued element. The answer is used up even if the text
  // check below then throws.
  const MsgAnswer a = msgAnswers_.front();
  msgAnswers_.pop_front();
  // The substring may be in the title or the prompt, with case significant; an empty one accepts
  // any box.
  if (!a.substring.empty() && r.title.find(a.substring) == std::string::npos &&
      r.prompt.find(a.substring) == std::string::npos) {
    transcript_.push_back(head + " -> unexpected");
    throw UnexpectedDialog("Message box " + Quote(r.prompt) + " does not match the expected " + Quote(a.substring));
  }
  transcript_.push_back(head + " -> " + MessageBoxAnswerName(a.answer));
  return a.answer;
}

FileDialogAnswer TestDriver::AnswerFileDialog(const FileDialogRequest& r) {
  const std::string head = std::string("file ") + (r.kind == FileDialogKind::Open ? "open " : "save ") + Quote(r.title);
  if (fileAnswers_.empty()) {
    transcript_.push_back(head + " -> unexpected");
    throw UnexpectedDialog("Unexpected file dialog " + Quote(r.title));
  }
  FileDialogAnswer a = fileAnswers_.front();
  fileAnswers_.pop_front();
  transcript_.push_back(head + " -> " + (a.confirmed ? a.path : "cancel"));
  return a;
}

PrinterAnswer TestDriver::AnswerPrinter(const PrinterRequest&) {
  if (printerAnswers_.empty()) {
    transcript_.push_back("printer -> unexpected");
    throw UnexpectedDialog("Unexpected printer dialog");
  }
  PrinterAnswer a = printerAnswers_.front();
  printerAnswers_.pop_front();
  transcript_.push_back("printer -> " + (a.confirmed ? a.outputPath : std::string("cancel")));
  return a;
}

BrowseAnswer TestDriver::AnswerBrowse(const BrowseRequest& r) {
  browseRequests_.push_back(r);
  const std::string head = std::string("browse ") + (r.kind == BrowseKind::Open ? "open " : "save ") + Quote(r.title);
  if (browseAnswers_.empty()) {
    transcript_.push_back(head + " -> unexpected");
    throw UnexpectedDialog("Unexpected browse dialog " + Quote(r.title));
  }
  BrowseAnswer a = browseAnswers_.front();
  browseAnswers_.pop_front();
  // A cancelled dialog is logged as "cancel". A confirmed save logs location and name, while an
  // open joins the chosen paths with single spaces, so "a" and "b" give "a b".
  std::string what = "cancel";
  if (a.confirmed) {
    if (r.kind == BrowseKind::Save) {
      what = a.location + " " + a.name;
    } else {
      what.clear();
      for (const auto& p : a.paths) what += (what.empty() ? "" : " ") + p;
    }
  }
  transcript_.push_back(head + " -> " + what);
  return a;
}

void TestDriver::ShowErrorReport(const std::string& text, bool modal) {
  // Reports are only recorded: they need no queued answer and do not throw, even when modal.
  errorReports_.push_back(text);
  transcript_.push_back(std::string("error report") + (modal ? " (modal): " : ": ") + text);
}

void TestDriver::Refreshed(Form&) {}
void TestDriver::FormLoaded(Form& f) { transcript_.push_back("load " + f.Name()); }
void TestDriver::FormShown(Form& f, bool modal) {
  transcript_.push_back("show " + f.Name() + (modal ? " modal" : " modeless"));
}
void TestDriver::FormHidden(Form& f) { transcript_.push_back("hide " + f.Name()); }
void TestDriver::FormUnloaded(Form& f) { transcript_.push_back("unload " + f.Name()); }
void TestDriver::EventFired(Form& f, const std::string& control, const std::string& event) {
  transcript_.push_back("event " + Where(f, control) + "." + event);
}
void TestDriver::FocusMoved(Form& f, const std::string& control) {
  transcript_.push_back("focus " + Where(f, control));
}
void TestDriver::Recorded(const std::string& what) { transcript_.push_back("record " + what); }

}  // namespace forms
