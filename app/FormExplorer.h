#pragma once
// A driver that looks instead of answering: it describes every form a
// command shows, presses the buttons it is told to (one per modal level),
// notes what each press opened, and then backs out of every dialog through
// its cancel button or close box. Message boxes are declined and file,
// browse and printer dialogs cancelled, so a look at a command computes
// nothing and writes nothing. A look may start with a script that fills
// the dialogs up to a later step; the script computes nothing either, as
// long as it presses no button that starts the job.

#include <memory>
#include <string>
#include <vector>

#include "app/ControlListing.h"
#include "platform/forms/Actions.h"
#include "platform/forms/Driver.h"
#include "platform/forms/ScriptedDriver.h"
#include "platform/os/Clock.h"

namespace app {

struct SeenForm {
  FormDescription form;
  std::string openedBy;  // "frmSlope3.cmdReset"; empty for the first dialog
  std::string state;     // what the look did to the form before describing it ("tab 2 chosen"), or ""
  bool modal = true;
  std::vector<std::string> buttons;  // visible, enabled buttons other than OK, the default and Cancel
};

// Where a look starts when not at the command's first dialog: a dialog
// script whose actions reach the form to look at (a later wizard step, or a
// dialog in a state), played by the scripted driver. The look goes on from
// the first modal form the script leaves waiting.
struct LookStart {
  std::string script;     // the script's JSON text; empty: the first dialog
  std::string reachedBy;  // how that form was reached, for the reference ("frmRImport_1.cmdOK")
  std::string state;      // what the script did to the form itself, or ""
};

class FormExplorer : public forms::Driver {
 public:
  // pressPath[k]: the button to press on the modal form of level k, the
  // levels counted from where `start` hands over.
  explicit FormExplorer(std::vector<std::string> pressPath = {}, LookStart start = {});
  ~FormExplorer() override;

  // Each form once, in the order shown.
  const std::vector<SeenForm>& Forms() const { return forms_; }
  // What pressing the path's last button did ("opens frmClassNames3",
  // "shows a browse dialog ...").
  const std::vector<std::string>& Effects() const { return effects_; }
  // The modal form first shown at each level (0: the command's first dialog).
  const std::vector<std::string>& Levels() const { return levels_; }
  // Error reports met on the way (a look that went wrong).
  const std::vector<std::string>& ErrorReports() const { return errors_; }
  // The start script's mismatch with the dialogs shown, or "".
  std::string StartFailure() const;
  // Whether the start script reached a form to look at.
  bool HandedOver() const { return handedOver_; }

  void RunModal(forms::Form&) override;
  void ModelessShown(forms::Form&) override;
  int Pump() override;
  int AnswerMessageBox(const forms::MessageBoxRequest&) override;
  forms::FileDialogAnswer AnswerFileDialog(const forms::FileDialogRequest&) override;
  forms::PrinterAnswer AnswerPrinter(const forms::PrinterRequest&) override;
  forms::BrowseAnswer AnswerBrowse(const forms::BrowseRequest&) override;
  void ShowErrorReport(const std::string& text, bool modal) override;

 private:
  // fromStart: reached by the start script, not by a press of the look's.
  void Record(forms::Form& form, bool modal, bool fromStart = false);
  // While the start script runs, its driver answers.
  bool Starting() const;
  void Effect(const std::string& what);
  void BackOut(forms::Form& form);

  std::vector<std::string> path_;
  LookStart start_;
  std::shared_ptr<forms::ScriptDriver> starter_;
  bool handedOver_ = false;
  size_t base_ = 0;  // the modal depth of the form the start handed over
  std::vector<SeenForm> forms_;
  std::vector<std::string> effects_;
  std::vector<std::string> errors_;
  std::vector<std::string> levels_;
  std::string opener_;       // the button being pressed, while it runs
  std::string lastPressed_;  // the path's last button, once pressed
  bool recording_ = false;   // effects of the path's last press are being noted
  bool backingOut_ = false;  // the path is pressed: only ways out are taken now
  size_t depth_ = 0;
  forms::Actions act_;
  std::shared_ptr<os::Clock> previousClock_;
};

}  // namespace app
