#pragma once
// The driver of unit tests: modal handlers and dialog answers queued in order,
// a fake clock, and a transcript of everything that happened.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Actions.h"
#include "platform/forms/Driver.h"
#include "platform/os/Clock.h"

namespace forms {

class TestDriver : public Driver {
 public:
  using ModalHandler = std::function<void(Form&, Actions&)>;

  // Installs its fake clock as the system clock (and restores the previous
  // one when destroyed) unless installClock is false.
  explicit TestDriver(bool installClock = true);
  ~TestDriver() override;

  // Handlers consumed in order; RunModal runs the next one for the form's
  // name and then requires the form to be hidden or unloaded.
  void OnModal(const std::string& formName, ModalHandler handler);
  // Runs the action at the first pump where the predicate holds.
  void OnPump(std::function<bool()> predicate, std::function<void(Actions&)> action);
  void ExpectMessageBox(int answer, const std::string& titleOrTextSubstring = "");
  void ExpectFileDialog(FileDialogAnswer answer);
  void ExpectPrinter(PrinterAnswer answer);
  void ExpectBrowse(BrowseAnswer answer);

  std::shared_ptr<os::FakeClock> Clock() const { return clock_; }
  // Moves the clock and pumps once (due timers fire).
  void AdvanceClock(int64_t ms);
  int PumpCount() const { return pumps_; }

  const std::vector<std::string>& Transcript() const { return transcript_; }
  bool TranscriptHas(const std::string& line) const;  // an exact line
  void ClearTranscript() { transcript_.clear(); }
  const std::vector<MessageBoxRequest>& MessageBoxes() const { return messageBoxes_; }
  const std::vector<BrowseRequest>& BrowseRequests() const { return browseRequests_; }
  const std::vector<std::string>& ErrorReports() const { return errorReports_; }
  // Queued handlers and answers not used yet.
  size_t PendingCount() const;
  Actions& Act() { return actions_; }

  void RunModal(Form&) override;
  void ModelessShown(Form&) override;
  void ModelessHidden(Form&) override;
  int Pump() override;
  int AnswerMessageBox(const MessageBoxRequest&) override;
  FileDialogAnswer AnswerFileDialog(const FileDialogRequest&) override;
  PrinterAnswer AnswerPrinter(const PrinterRequest&) override;
  BrowseAnswer AnswerBrowse(const BrowseRequest&) override;
  void ShowErrorReport(const std::string& text, bool modal) override;
  void Refreshed(Form&) override;
  void FormLoaded(Form&) override;
  void FormShown(Form&, bool modal) override;
  void FormHidden(Form&) override;
  void FormUnloaded(Form&) override;
  void EventFired(Form&, const std::string& control, const std::string& event) override;
  void FocusMoved(Form&, const std::string& control) override;
  void Recorded(const std::string& what) override;

 private:
  struct Modal {
    std::string form;
    ModalHandler handler;
  };
  struct PumpAction {
    std::function<bool()> predicate;
    std::function<void(Actions&)> action;
  };
  struct MsgAnswer {
    int answer;
    std::string substring;
  };
  std::shared_ptr<os::FakeClock> clock_;
  std::shared_ptr<os::Clock> previousClock_;
  bool installedClock_;
  std::deque<Modal> modals_;
  std::vector<PumpAction> pumpActions_;
  std::deque<MsgAnswer> msgAnswers_;
  std::deque<FileDialogAnswer> fileAnswers_;
  std::deque<PrinterAnswer> printerAnswers_;
  std::deque<BrowseAnswer> browseAnswers_;
  std::vector<std::string> transcript_;
  std::vector<MessageBoxRequest> messageBoxes_;
  std::vector<BrowseRequest> browseRequests_;
  std::vector<std::string> errorReports_;
  Actions actions_;
  int pumps_ = 0;
};

}  // namespace forms
