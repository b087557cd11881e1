#include "app/FormExplorer.h"

#include <algorithm>

#include "platform/forms/Buttons.h"
#include "platform/forms/Form.h"
#include "platform/forms/MessageBox.h"
#include "platform/os/Files.h"
#include "platform/os/ShellOpen.h"

namespace app {

namespace {

// A fixed time, so whatever a dialog shows of the clock is the same at every look.
os::DateTime LookTime() {
  os::DateTime t;
  t.year = 2024;
  t.month = 5;
  t.day = 1;
  t.hour = 9;
  return t;
}

}  // namespace

FormExplorer::FormExplorer(std::vector<std::string> pressPath, LookStart start)
    : path_(std::move(pressPath)), start_(std::move(start)) {
  previousClock_ = os::CurrentClock();
  if (!start_.script.empty()) {
    // The script's driver installs its own clock and shell opener; the
    // look's replace them, so the look sees one fixed time.
    starter_ = forms::ScriptDriver::FromText(start_.script);
    starter_->SetOpenEnded(true);
    starter_->SetLog([](const std::string&) {});
  }
  os::SetClock(std::make_shared<os::FakeClock>(LookTime()));
  os::SetShellOpener([this](const std::string& target, const std::string&) {
    // A file by its name (its folder depends on the build); a link by its scheme.
    const size_t colon = target.find(':');
    const bool link = colon != std::string::npos && target.find('/') > colon && target[0] != '/';
    Effect(link ? "opens a " + target.substr(0, colon + 1) + " link" : "opens " + os::PathName(target));
    return true;
  });
}

FormExplorer::~FormExplorer() {
  starter_.reset();
  os::SetShellOpener({});
  os::SetClock(previousClock_);
}

void FormExplorer::Effect(const std::string& what) {
  if (recording_ && std::find(effects_.begin(), effects_.end(), what) == effects_.end()) effects_.push_back(what);
}

bool FormExplorer::Starting() const { return starter_ && !handedOver_ && !starter_->Finished(); }

std::string FormExplorer::StartFailure() const { return starter_ ? starter_->Failure() : ""; }

void FormExplorer::Record(forms::Form& form, bool modal, bool fromStart) {
  Effect("opens " + form.Name());
  for (const auto& seen : forms_)
    if (seen.form.name == form.Name()) return;
  SeenForm seen;
  seen.form = DescribeForm(form);
  seen.openedBy = fromStart ? start_.reachedBy : opener_.empty() ? lastPressed_ : opener_;
  if (fromStart && modal) seen.state = start_.state;
  seen.modal = modal;
  for (forms::Control* c : form.Controls()) {
    auto* b = dynamic_cast<forms::CommandButton*>(c);
    // OK may start the job (the last wizard step's OK is not always the
    // default button); the look only ever opens dialogs.
    if (b && b->EffectivelyVisible() && b->EffectivelyEnabled() && !b->Default() && !b->Cancel() &&
        b->Name() != "cmdOK")
      seen.buttons.push_back(b->Name());
  }
  forms_.push_back(std::move(seen));
}

void FormExplorer::RunModal(forms::Form& form) {
  const size_t depth = depth_++;
  struct Leave {
    size_t& depth;
    ~Leave() { --depth; }
  } leave{depth_};
  bool handOver = false;
  if (starter_ && !handedOver_) {
    // The start script acts on the form until it has no more to do; the
    // form it leaves waiting is the one looked at.
    if (!starter_->Finished()) starter_->RunModal(form);
    if (handedOver_) {
      // The form looked at was shown inside this one's handler.
      BackOut(form);
      return;
    }
    if (!form.IsLoaded() || !form.Visible()) return;
    handedOver_ = handOver = true;
    base_ = depth;
  }
  if (depth < base_) {
    BackOut(form);
    return;
  }
  const size_t level = depth - base_;
  if (levels_.size() == level) levels_.push_back(form.Name());
  Record(form, true, handOver);
  if (level < path_.size() && !backingOut_) {
    forms::Control* button = form.Control(path_[level]);
    const bool last = level + 1 == path_.size() || !button;
    const std::string previousOpener = opener_;
    opener_ = form.Name() + "." + path_[level];
    // What the last press leads to is noted until the command ends: a
    // button that closes its dialog may start what shows the next one.
    if (last) recording_ = true;
    try {
      if (button) act_.Press(*button);
    } catch (const forms::DriverError& e) {
      Effect(std::string("cannot be pressed: ") + e.what());
    }
    if (last) lastPressed_ = opener_;
    opener_ = previousOpener;
  }
  backingOut_ = true;
  BackOut(form);
}

void FormExplorer::BackOut(forms::Form& form) {
  // The ways out are not what the pressed button did.
  const bool recording = recording_;
  recording_ = false;
  for (int attempt = 0; attempt < 2 && form.IsLoaded() && form.Visible(); ++attempt) {
    try {
      forms::CommandButton* cancel = nullptr;
      for (forms::Control* c : form.Controls())
        if (auto* b = dynamic_cast<forms::CommandButton*>(c);
            b && b->Cancel() && b->EffectivelyVisible() && b->EffectivelyEnabled())
          cancel = b;
      if (cancel && attempt == 0)
        act_.Press(*cancel);
      else
        act_.Close(form);
    } catch (const forms::DriverError&) {
      // The next way out is tried.
    }
  }
  if (form.IsLoaded() && form.Visible()) form.Hide();
  recording_ = recording;
}

void FormExplorer::ModelessShown(forms::Form& form) {
  // A meter the start's last press shows while its job runs belongs to the look.
  if (!starter_ || handedOver_)
    Record(form, false);
  else if (starter_->Finished())
    Record(form, false, true);
}

int FormExplorer::Pump() { return starter_ && !handedOver_ ? starter_->Pump() : forms::FireDueTimers(); }

int FormExplorer::AnswerMessageBox(const forms::MessageBoxRequest& r) {
  if (Starting()) return starter_->AnswerMessageBox(r);
  Effect("asks \"" + r.prompt + "\" (answer with msgbox)");
  const auto offered = forms::MessageBoxAnswers(r.buttons);
  auto has = [&](const char* name) {
    const int code = forms::MessageBoxAnswerCode(name);
    return std::find(offered.begin(), offered.end(), code) != offered.end() ? code : 0;
  };
  // Backing out confirms; looking declines.
  for (const char* name : backingOut_ && !recording_ ? std::vector<const char*>{"Yes", "OK", "No", "Cancel"}
                                                     : std::vector<const char*>{"Cancel", "No", "OK", "Yes"})
    if (int code = has(name)) return code;
  return offered.empty() ? 1 : offered.front();
}

forms::FileDialogAnswer FormExplorer::AnswerFileDialog(const forms::FileDialogRequest& r) {
  if (Starting()) return starter_->AnswerFileDialog(r);
  Effect(std::string("shows a file ") + (r.kind == forms::FileDialogKind::Open ? "open" : "save") +
         " dialog (answer with file)");
  return {};
}

forms::PrinterAnswer FormExplorer::AnswerPrinter(const forms::PrinterRequest& r) {
  if (Starting()) return starter_->AnswerPrinter(r);
  Effect("shows the printer dialog (answer with printer)");
  return {};
}

forms::BrowseAnswer FormExplorer::AnswerBrowse(const forms::BrowseRequest& r) {
  if (Starting()) return starter_->AnswerBrowse(r);
  Effect("shows the browse dialog \"" + r.title + "\" (answer with browse)");
  return {};
}

void FormExplorer::ShowErrorReport(const std::string& text, bool) { errors_.push_back(text); }

}  // namespace app
