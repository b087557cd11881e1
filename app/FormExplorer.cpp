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

FormExplorer::FormExplorer(std::vector<std::string> pressPath) : path_(std::move(pressPath)) {
  previousClock_ = os::CurrentClock();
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
  os::SetShellOpener({});
  os::SetClock(previousClock_);
}

void FormExplorer::Effect(const std::string& what) {
  if (recording_ && std::find(effects_.begin(), effects_.end(), what) == effects_.end()) effects_.push_back(what);
}

void FormExplorer::Record(forms::Form& form, bool modal) {
  Effect("opens " + form.Name());
  for (const auto& seen : forms_)
    if (seen.form.name == form.Name()) return;
  SeenForm seen;
  seen.form = DescribeForm(form);
  seen.openedBy = opener_.empty() ? lastPressed_ : opener_;
  seen.modal = modal;
  for (forms::Control* c : form.Controls()) {
    auto* b = dynamic_cast<forms::CommandButton*>(c);
    if (b && b->EffectivelyVisible() && b->EffectivelyEnabled() && !b->Default() && !b->Cancel())
      seen.buttons.push_back(b->Name());
  }
  forms_.push_back(std::move(seen));
}

void FormExplorer::RunModal(forms::Form& form) {
  const size_t level = depth_++;
  struct Leave {
    size_t& depth;
    ~Leave() { --depth; }
  } leave{depth_};
  if (levels_.size() == level) levels_.push_back(form.Name());
  Record(form, true);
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

void FormExplorer::ModelessShown(forms::Form& form) { Record(form, false); }

int FormExplorer::Pump() { return forms::FireDueTimers(); }

int FormExplorer::AnswerMessageBox(const forms::MessageBoxRequest& r) {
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
  Effect(std::string("shows a file ") + (r.kind == forms::FileDialogKind::Open ? "open" : "save") +
         " dialog (answer with file)");
  return {};
}

forms::PrinterAnswer FormExplorer::AnswerPrinter(const forms::PrinterRequest&) {
  Effect("shows the printer dialog (answer with printer)");
  return {};
}

forms::BrowseAnswer FormExplorer::AnswerBrowse(const forms::BrowseRequest& r) {
  Effect("shows the browse dialog \"" + r.title + "\" (answer with browse)");
  return {};
}

void FormExplorer::ShowErrorReport(const std::string& text, bool) { errors_.push_back(text); }

}  // namespace app
