#pragma once
// The driver of the host program: a JSON script of user actions, each taken
// when its form is ready, on a fake or the real clock.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Actions.h"
#include "platform/forms/Driver.h"
#include "platform/os/Clock.h"

namespace forms {

// One parsed action of a script (the JSON object is kept as text for messages).
struct ScriptAction {
  int index = 0;          // 0-based position in "actions" (messages count from 1)
  std::string form;       // empty for dialog answers and waits
  std::string verb;       // the "do" value
  std::string json;       // the action as written (compact, keys in their order)
  int afterPumps = -1;    // -1 when not given
  bool optional = false;  // a dialog answer used only if its dialog appears
};

class ScriptDriver : public Driver {
 public:
  // Parses the script; a malformed script raises DriverError naming the action.
  static std::shared_ptr<ScriptDriver> FromText(const std::string& jsonText);
  static std::shared_ptr<ScriptDriver> FromFile(const std::string& path);
  ~ScriptDriver() override;

  // Open-ended: when the script runs out while a modal form waits, RunModal
  // returns with the form still open (for another driver to go on with it)
  // instead of failing.
  void SetOpenEnded(bool openEnded) { openEnded_ = openEnded; }
  // Where message boxes and error reports are printed (default stderr).
  void SetLog(std::function<void(const std::string&)> log);
  // Called at each show of a form, modal or not (the host program prints reports from it).
  void SetShowObserver(std::function<void(Form&, bool modal)> observer);
  // Called at each repaint request of a form, and when a form is hidden or
  // unloaded (the host program echoes progress meters from them).
  void SetRefreshObserver(std::function<void(Form&)> observer);
  void SetHideObserver(std::function<void(Form&)> observer);
  // Records shell opens instead of running them (installed by the constructor).
  const std::vector<std::string>& ShellOpens() const { return shellOpens_; }
  // The argument vector of each recorded shell open.
  const std::vector<std::vector<std::string>>& ShellOpenCommands() const { return shellOpenCommands_; }

  size_t ActionCount() const { return actions_.size(); }
  // Index of the next action the run needs (optional answers skipped).
  size_t NextAction() const { return FirstRequired(next_); }
  // Every action ran, or what is left are optional answers whose dialogs did not appear.
  bool Finished() const;
  // The first driver error of the run, as raised (empty while there is none).
  // A command may catch and report it; the host program still knows the
  // script did not match. After it the run only winds down: every modal
  // form raises it again, every dialog is declined, and an error report
  // that carries it is not printed, so the host program says it once.
  const std::string& Failure() const { return failure_; }
  std::shared_ptr<os::Clock> Clock() const { return clock_; }

  // Ends a run after a driver error: unloads every loaded form through its
  // close box, top modal first. Errors raised meanwhile are swallowed.
  static void CloseOpenForms();

  void RunModal(Form&) override;
  int Pump() override;
  int AnswerMessageBox(const MessageBoxRequest&) override;
  FileDialogAnswer AnswerFileDialog(const FileDialogRequest&) override;
  PrinterAnswer AnswerPrinter(const PrinterRequest&) override;
  BrowseAnswer AnswerBrowse(const BrowseRequest&) override;
  void ShowErrorReport(const std::string& text, bool modal) override;
  void FormShown(Form&, bool modal) override;
  void FormHidden(Form&) override;
  void FormUnloaded(Form&) override;
  void Refreshed(Form&) override;

 private:
  ScriptDriver();
  // Sets the script's clock and records shell opens (after parsing).
  void Install();
  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  std::shared_ptr<os::Clock> clock_;
  std::shared_ptr<os::Clock> previousClock_;
  std::vector<std::string> shellOpens_;
  std::vector<std::vector<std::string>> shellOpenCommands_;
  std::function<void(const std::string&)> log_;
  std::function<void(Form&, bool)> showObserver_;
  std::function<void(Form&)> refreshObserver_;
  std::function<void(Form&)> hideObserver_;
  std::string failure_;
  int failureIndex_ = -1;
  Actions act_;
  int pumpsSinceAction_ = 0;
  bool realClock_ = false;
  bool openEnded_ = false;

  enum class Readiness { Ready, NeedsPumps, NotReady };
  Readiness HeadReadiness();
  void RunAction(size_t i);
  void RunHeadFromPump();
  // The next action that is not optional, from `from` on.
  size_t FirstRequired(size_t from) const;
  // The next action that is not an optional dialog answer, from `from` on:
  // the one a modal form waits for.
  size_t Head(size_t from) const;
  // On one of the library's own message boxes: answers it when the script's
  // next answer is a "msgbox" (true), else leaves it to the form actions.
  bool AnswerMessageForm(Form& form);
  // Why a modal form cannot go on with the action at `index`.
  std::string WaitingFor(Form& form, size_t index) const;
  // The action that answers a dialog of this verb, which becomes the head's
  // predecessor. `refusal` says why an action of the verb cannot answer
  // this dialog ("" when it can). Optional answers that cannot are skipped;
  // the first other action that cannot ends the run.
  const ScriptAction& DialogAnswer(const std::string& verb, const std::string& dialog,
                                   const std::function<std::string(const ScriptAction&)>& refusal);
  [[noreturn]] void Fail(const std::string& message, int index);
};

using ScriptedDriver = ScriptDriver;

}  // namespace forms
