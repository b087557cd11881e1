/*
 * Plays a parsed script against the live forms. RunModal and Pump carry out form and clock actions
 * through RunAction, while dialogs fetch their answers through DialogAnswer or AnswerMessageForm.
 * All share next_, the index of the first action not yet used, and pumpsSinceAction_, which goes
 * back to zero when an action is used. Fail keeps the first failure in failure_; from then on
 * modal loops throw it again, pumps run no more actions and dialogs get an answer without the
 * script. Install must come before the run, since it puts the script's clock in place.
 */
#include "platform/forms/ScriptedDriver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/forms/Buttons.h"
#include "platform/forms/Form.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ScriptNumbers.h"
#include "platform/forms/ScriptProperties.h"
#include "platform/forms/ScriptVocabulary.h"
#include "platform/forms/TextControls.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/os/Locale.h"
#include "platform/os/ShellOpen.h"

namespace forms {
namespace {

using json = nlohmann::json;

// The parser has already refused unknown verbs, so the fallback only spares callers a null test.
ScriptTarget TargetOf(const ScriptAction& a) {
  const ScriptVerb* verb = FindScriptVerb(a.verb);
  return verb ? verb->target : ScriptTarget::Control;
}

bool AnswersDialog(const ScriptAction& a) { return TargetOf(a) == ScriptTarget::Dialog; }

Form* FindLoaded(const std::string& name) {
  const auto forms = LoadedForms();
  // Searches from the back, so of two loaded forms with one name the later in the list is taken.
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if ((*it)->Name() == name) return *it;
  return nullptr;
}

// Makes the text that is put into a box: true becomes "True", 10 becomes "10", and null or a list
// becomes its JSON text.
std::string AsText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  // Unsigned is tested first because nlohmann's is_number_integer is true for unsigned numbers
  // too, and one above the int64_t range would not survive the signed read.
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number()) return os::FormatGeneral(v.get<double>());
  return v.dump();
}

// A text counts as true only when it is "true" or "True"; any other text is false. The fallback is
// for null, lists and objects.
bool AsBool(const json& v, bool fallback) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return v.get<std::string>() == "true" || v.get<std::string>() == "True";
  return fallback;
}

// Accepts a float without a fraction, so 2.0 gives 2, while 2.5, a text or a missing key gives the
// DriverError. The key is tested first because j[key] on a const object requires it to exist.
int AsInt(const json& j, const char* key) {
  const auto n = j.contains(key)
                     ? WholeNumber(j[key], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())
                     : std::nullopt;
  if (!n) throw DriverError(std::string("needs a whole number \"") + key + "\" within the 32-bit range");
  return static_cast<int>(*n);
}

// A missing answer confirms the dialog; any text other than the three spellings of ok cancels it.
bool Confirmed(const json& j) {
  const std::string a = j.value("answer", std::string("ok"));
  return a == "ok" || a == "OK" || a == "Ok";
}

// The "occurrence" of an item by its text; 0 when not given (checked when read).
int Occurrence(const json& j) { return j.contains("occurrence") ? AsInt(j, "occurrence") : 0; }

// A path a script gives resolves against the working directory.
std::string PathOf(const json& j, const char* key) { return os::AbsolutePath(j.value(key, std::string())); }

}  // namespace

ScriptDriver::ScriptDriver() : log_([](const std::string& s) { std::cerr << s << "\n"; }) {}

ScriptDriver::~ScriptDriver() {
  // The earlier clock is put back only if this driver's clock is still the current one, so a clock
  // installed later by someone else is left alone.
  if (clock_ && os::CurrentClock() == clock_) os::SetClock(previousClock_);
  // The opener set by Install holds a plain pointer to this object and must not outlive it.
  os::SetShellOpener({});
}

void ScriptDriver::Install() {
  // The current clock has to be saved before it is replaced, as the destructor puts this one back.
  previousClock_ = os::CurrentClock();
  os::SetClock(clock_);
  // Records each request and logs it; the lambda itself opens nothing. The two lists grow
  // together, so one index finds a target and its command in both.
  os::SetShellOpener([this](const std::string& target, const std::string& folder) {
    shellOpens_.push_back(target);
    shellOpenCommands_.push_back(os::ShellOpenArguments(target));
    log_("Shell open: " + target + (folder.empty() ? "" : std::string(" (in ") + folder + ")"));
    return true;
  });
}

void ScriptDriver::SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
void ScriptDriver::SetShowObserver(std::function<void(Form&, bool)> observer) { showObserver_ = std::move(observer); }
void ScriptDriver::SetRefreshObserver(std::function<void(Form&)> observer) { refreshObserver_ = std::move(observer); }
void ScriptDriver::SetHideObserver(std::function<void(Form&)> observer) { hideObserver_ = std::move(observer); }

// Passes over every optional action, whatever its target. Finished uses it, so leftover optional
// actions do not keep a script from counting as finished.
size_t ScriptDriver::FirstRequired(size_t from) const {
  while (from < actions_.size() && actions_[from].optional) ++from;
  return from;
}

// Finds the next action that could be run, passing over optional dialog answers only. With an
// optional msgbox, an optional file and then a press, it returns the press. next_ itself does not
// move, so the two answers can still serve a dialog that appears before the press runs.
size_t ScriptDriver::Head(size_t from) const {
  while (from < actions_.size() && actions_[from].optional && AnswersDialog(actions_[from])) ++from;
  return from;
}

bool ScriptDriver::Finished() const { return FirstRequired(next_) >= actions_.size(); }

// Never returns: it always throws. Callers rely on that and go on as if the condition they tested
// held.
void ScriptDriver::Fail(const std::string& message, int index) {
  std::string text;
  // Callers pass the number of actions as the index when the script has run out; that falls
  // outside the range and selects the other wording.
  if (index >= 0 && static_cast<size_t>(index) < actions_.size())
    text =
        "Script action " + std::to_string(index + 1) + " " + actions_[static_cast<size_t>(index)].json + ": " + message;
  else
    text = "After the last script action (" + std::to_string(actions_.size()) + "): " + message;
  // Only the first failure is kept, because later ones tend to follow from it, though each is
  // still thrown with its own text.
  if (failure_.empty()) {
    failure_ = text;
    failureIndex_ = index;
  }
  // An index of 0 or more in the error marks it as already placed, and the catch blocks in this
  // file then pass it on unchanged.
  throw DriverError(text, index);
}

// Tells whether the head action can run now, without changing anything. The form is checked before
// the pump count, so NeedsPumps means that only pumps are lacking.
ScriptDriver::Readiness ScriptDriver::HeadReadiness() {
  const size_t i = Head(next_);
  if (i >= actions_.size()) return Readiness::NotReady;
  const ScriptAction& a = actions_[i];
  // Head has passed over the optional answers, so this one is required; it can only be used by a
  // dialog that asks for it, not run as an action.
  if (AnswersDialog(a)) return Readiness::NotReady;
  if (TargetOf(a) != ScriptTarget::Clock) {
    Form* f = FindLoaded(a.form);
    if (!f || !Actions::TakesActions(*f)) return Readiness::NotReady;
  }
  if (a.afterPumps >= 0 && pumpsSinceAction_ < a.afterPumps) return Readiness::NeedsPumps;
  return Readiness::Ready;
}

namespace {

// A library message box as the log shows it: "[caption]: message".
std::string MessageFormText(Form& form) {
  std::string text;
  // If the message control is not a text box the cast gives null and the text stays empty, leaving
  // just the caption.
  if (auto* box = dynamic_cast<TextBox*>(form.MessageControl())) text = box->Text();
  return "[" + form.Caption() + "]: " + text;
}

bool SameLetters(const std::string& a, const std::string& b) {
  // The sizes are compared first because this form of std::equal reads as many elements from b as
  // a has. The casts are needed since tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Button captions mark their access key with "&", so "&Yes" has to become "Yes" before it is
// compared with an answer.
std::string WithoutAccessKeys(std::string caption) {
  std::erase(caption, '&');
  return caption;
}

// The shown button of a message-box form whose caption is the answer (any
// letter case), or null; `captions` lists the shown buttons for a refusal.
CommandButton* AnswerButton(Form& form, const std::string& answer, std::string& captions) {
  CommandButton* found = nullptr;
  // The loop goes on after a match so that captions ends up listing every shown button. The first
  // match is the one returned.
  for (Control* c : form.Controls()) {
    auto* b = dynamic_cast<CommandButton*>(c);
    if (!b || !b->EffectivelyVisible()) continue;
    const std::string caption = WithoutAccessKeys(b->Caption());
    captions += (captions.empty() ? "" : ", ") + caption;
    if (!found && SameLetters(caption, answer)) found = b;
  }
  return found;
}

}  // namespace

// Only builds the reason; the caller passes it to Fail. A message box gets its own wording, which
// points to msgbox as the action to write.
std::string ScriptDriver::WaitingFor(Form& form, size_t index) const {
  const ScriptAction& a = actions_[index];
  if (form.MessageControl())
    return "the message box " + form.Name() + " \"" + MessageFormText(form) + "\" appeared but the action is \"" +
           a.verb + "\"; answer it with msgbox";
  const std::string why = AnswersDialog(a) ? std::string("it answers a ") + a.verb + " dialog, but none is open"
                                           : std::string("its form '") + a.form + "' is not ready";
  return "cannot run: " + why + "; the modal form '" + form.Name() + "' waits for input";
}

// Tries to answer a message box that is itself a form. True means a button was pressed; false
// means the next step is not a msgbox for this form, and RunModal goes on with the action at the
// head.
bool ScriptDriver::AnswerMessageForm(Form& form) {
  for (size_t i = next_; i < actions_.size(); ++i) {
    const ScriptAction& a = actions_[i];
    // An optional action for some other form is looked past. A required action, or one for this
    // very form, stops the search so that it runs before the box is answered.
    if (a.verb != "msgbox") {
      // The form's own actions (checking entries of a check list) come first.
      if (a.optional && a.form != form.Name()) continue;
      return false;
    }
    const json j = json::parse(a.json);
    const std::string answer = j.value("answer", std::string());
    const std::string expect = j.value("expect", std::string());
    std::string captions;
    CommandButton* button = AnswerButton(form, answer, captions);
    std::string refusal;
    if (!button)
      refusal = "the message box " + form.Name() + " \"" + MessageFormText(form) + "\" offers no " + answer +
                " button (it shows " + (captions.empty() ? "none" : captions) + ")";
    else if (!expect.empty() && MessageFormText(form).find(expect) == std::string::npos)
      refusal =
          "the message box " + form.Name() + " \"" + MessageFormText(form) + "\" does not contain \"" + expect + "\"";
    if (refusal.empty()) {
      // Moved on before the press, because the button's Click may open another dialog or pump, and
      // that must find the following action and not this one. Optional actions looked past on the
      // way are dropped by this step.
      next_ = i + 1;
      pumpsSinceAction_ = 0;
      try {
        act_.Press(*button);
      } catch (const DriverError& e) {
        // Such an error comes from a later action run inside the click and already names its
        // place; Fail here would blame the msgbox.
        if (e.actionIndex >= 0) throw;
        Fail(e.what(), static_cast<int>(i));
      }
      log_("  answered " + WithoutAccessKeys(button->Caption()));
      return true;
    }
    // A required msgbox that does not fit stops the run. An optional one is left behind and the
    // search goes on to the next action.
    if (!a.optional) Fail(refusal, static_cast<int>(i));
  }
  return false;
}

// Stands in for the user while a modal form is open: it feeds script actions to the form until the
// form is hidden or unloaded. It nests, since an action run here may show a further modal form
// that brings its own RunModal; all levels draw from the same next_.
void ScriptDriver::RunModal(Form& form) {
  // After a failure nothing more is acted on: the command winds down.
  if (!failure_.empty()) throw DriverError(failure_, failureIndex_);
  if (form.MessageControl()) log_("Message box " + MessageFormText(form));
  long idlePumps = 0;
  while (form.IsLoaded() && form.Visible()) {
    // A handler that caught the failure and went on does not run the script on.
    if (!failure_.empty()) throw DriverError(failure_, failureIndex_);
    // After an answer the loop condition is tested again, as the press usually closes the form.
    if (form.MessageControl() && AnswerMessageForm(form)) continue;
    const size_t head = Head(next_);
    // In open-ended mode a script that has run out leaves the form open and returns instead of
    // failing.
    if (head >= actions_.size() && openEnded_) return;
    if (head >= actions_.size())
      Fail(form.MessageControl()
               ? "the message box " + form.Name() + " \"" + MessageFormText(form) + "\" appeared after the script ended"
               : "the script ended while the modal form '" + form.Name() + "' is open and waits for input",
           static_cast<int>(actions_.size()));
    switch (HeadReadiness()) {
      case Readiness::Ready:
        RunAction(head);
        idlePumps = 0;
        break;
      case Readiness::NeedsPumps:
        // Pump can run the waiting action itself. With afterPumps 2 and a count of 0, the first
        // pump makes it 1; the second makes it 2 and runs the action from RunHeadFromPump, so the
        // next pass sees a new head.
        Pump();
        // Stops a wait that would take more than a million pumps from looping for ever.
        if (++idlePumps > 1000000) Fail("waited too long for its pumps", static_cast<int>(head));
        break;
      case Readiness::NotReady:
        // An optional action whose form is not there: the script moves on.
        if (actions_[head].optional) {
          // Counting from head also drops the optional dialog answers that Head passed over.
          next_ = head + 1;
          break;
        }
        Fail(WaitingFor(form, head), static_cast<int>(head));
    }
  }
}

// Reached from DoEvents as well as from the modal loop and "wait". The count goes up first so that
// the current pump is included, and timers fire before the script acts, so an action sees what
// they did. The result is the number of timers fired and leaves out script actions.
int ScriptDriver::Pump() {
  ++pumpsSinceAction_;
  int n = FireDueTimers();
  RunHeadFromPump();
  return n;
}

void ScriptDriver::RunHeadFromPump() {
  // At most one action is started per pump, and none after a failure.
  if (!failure_.empty() || Head(next_) >= actions_.size() || HeadReadiness() != Readiness::Ready) return;
  const size_t head = Head(next_);
  const ScriptAction& a = actions_[head];
  // Inside a running job only actions meant for it run: those that wait for
  // pumps and those on modeless forms (a progress meter's Stop button).
  bool forJob = a.afterPumps >= 0;
  // A press on a modal form without afterPumps is therefore left for RunModal, even when the form
  // is ready. A wait without afterPumps is left as well, so that a job's own DoEvents does not
  // move the clock.
  if (!forJob && TargetOf(a) != ScriptTarget::Clock) {
    Form* f = FindLoaded(a.form);
    forJob = f && !f->IsModal();
  }
  if (forJob) RunAction(head);
}

void ScriptDriver::RunAction(size_t i) {
  // Both are updated before the action runs, because it may open a modal form or pump, and either
  // reads them again. Were next_ still at this action, the nested loop would run it a second time.
  next_ = i + 1;
  pumpsSinceAction_ = 0;
  const ScriptAction& a = actions_[i];
  const int index = static_cast<int>(i);
  const json j = json::parse(a.json);
  try {
    if (a.verb == "wait") {
      // Safe to dereference: CheckAction has already held "ms" to the limit of the chosen clock,
      // and neither limit exceeds this one.
      const int64_t ms = *WholeNumber(j["ms"], 0, static_cast<int64_t>(kMaxFakeWaitMs));
      if (realClock_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      } else if (auto fake = std::dynamic_pointer_cast<os::FakeClock>(clock_)) {
        fake->Advance(ms);
      }
      // The clock moves the whole distance in one step and a single pump follows, however long the
      // wait.
      Pump();
      return;
    }
    Form* f = FindLoaded(a.form);
    // Fail throws, so the dereference below is not reached with null.
    if (!f) Fail("the form '" + a.form + "' is not loaded", index);
    Form& form = *f;
    // Looks the control up each time it is called, not once in advance. It is called only for
    // actions that have a "control": the key is required for control verbs, and "assert" tests for
    // it first.
    auto control = [&]() -> Control& { return Actions::Find(form, j["control"].get<std::string>()); };
    if (a.verb == "set") {
      act_.SetText(control(), AsText(j.value("value", json(""))));
    } else if (a.verb == "type") {
      act_.Type(control(), AsText(j.value("value", json(""))));
    } else if (a.verb == "pick") {
      // CheckItemKeys has made sure that one of the two keys is there, so without "index" there
      // must be a "text".
      if (j.contains("index"))
        act_.Pick(control(), AsInt(j, "index"));
      else
        act_.Pick(control(), AsText(j["text"]), Occurrence(j));
    } else if (a.verb == "check" || a.verb == "select") {
      // A missing value means true, so a bare "check" checks and a bare "select" selects.
      const bool v = AsBool(j.value("value", json(true)), true);
      const bool check = a.verb == "check";
      auto byText = [&](const std::string& text) {
        if (check)
          act_.Check(control(), text, v, Occurrence(j));
        else
          act_.Select(control(), text, v, Occurrence(j));
      };
      if (j.contains("index")) {
        if (check)
          act_.Check(control(), AsInt(j, "index"), v);
        else
          act_.Select(control(), AsInt(j, "index"), v);
      } else if (j.contains("text")) {
        byText(AsText(j["text"]));
      } else if (j.contains("texts")) {
        // One item after the other, as a user clicks them: an item's Click
        // may change the list before the next is found.
        for (const auto& text : j["texts"]) byText(text.get<std::string>());
      } else {
        // Only "check" gets here, meaning the box itself and no list item; a "select" without an
        // item key was refused when the script was read.
        act_.Check(control(), v);
      }
    } else if (a.verb == "option") {
      act_.Choose(control());
    } else if (a.verb == "tab") {
      act_.SelectTab(control(), AsInt(j, "index"));
    } else if (a.verb == "press") {
      act_.Press(control());
    } else if (a.verb == "key") {
      // The parser lets through only "Enter" and "Escape", so whatever is not Enter is Escape.
      act_.PressKey(form, j["key"] == "Enter" ? Key::Enter : Key::Escape);
    } else if (a.verb == "close") {
      act_.Close(form);
    } else if (a.verb == "resize") {
      act_.Resize(form, AsInt(j, "width"), AsInt(j, "height"));
    } else if (a.verb == "assert") {
      const std::string p = j["property"].get<std::string>();
      const json actual = j.contains("control") ? ReadControlProperty(control(), p) : ReadFormProperty(form, p);
      // Both sides are shown as JSON, so a text keeps its quotes: a box holding "10" checked
      // against 12 reads: Text is "10", expected 12.
      if (!PropertyMatches(actual, j["equals"]))
        throw DriverError("assert failed: " + p + " is " + actual.dump() + ", expected " + j["equals"].dump());
    }
  } catch (const DriverError& e) {
    // An action nested in this one has failed and been placed already; the outer action passes its
    // error on and does not claim it.
    if (e.actionIndex >= 0) throw;
    Fail(e.what(), index);
  } catch (const os::Error& e) {
    // An error raised in the program's own code that gets this far becomes a failure of the action
    // that set it off.
    Fail("error " + std::to_string(e.number) + ": " + e.description, index);
  } catch (const json::exception& e) {
    Fail(std::string("malformed: ") + e.what(), index);
  }
}

// Finds the action that answers a dialog now open. The refusal callback returns an empty string to
// accept an action, or the reason it does not fit. Take an optional msgbox followed by a file
// action when a file dialog opens: the msgbox has the wrong verb but is optional and is passed
// over, the file action is accepted, and next_ lands behind it. The loop ends only by that return
// or by Fail.
const ScriptAction& ScriptDriver::DialogAnswer(const std::string& verb, const std::string& dialog,
                                               const std::function<std::string(const ScriptAction&)>& refusal) {
  for (size_t i = next_;; ++i) {
    if (i >= actions_.size()) Fail(dialog + " appeared after the script ended", static_cast<int>(actions_.size()));
    const ScriptAction& a = actions_[i];
    const std::string why = a.verb == verb ? refusal(a) : dialog + " appeared but the action is \"" + a.verb + "\"";
    if (why.empty()) {
      // The skipped optional actions go together with the accepted one, so a dialog that appears
      // later cannot use them.
      next_ = i + 1;
      pumpsSinceAction_ = 0;
      return a;
    }
    if (!a.optional) Fail(why, static_cast<int>(i));
  }
}

int ScriptDriver::AnswerMessageBox(const MessageBoxRequest& r) {
  if (!failure_.empty()) {
    // Winding down: the most cautious answer the box offers.
    const auto offered = MessageBoxAnswers(r.buttons);
    // The order decides: a box with Yes and No gets No, one with OK alone gets OK.
    for (int code : {vbCancel, vbNo, vbOK})
      if (std::find(offered.begin(), offered.end(), code) != offered.end()) return code;
    return offered.empty() ? vbOK : offered.front();
  }
  log_("Message box [" + r.title + "]: " + r.prompt);
  // Set by the callback below as a side effect. DialogAnswer returns right after the callback
  // accepts, so the value left is the accepted action's code.
  int code = 0;
  DialogAnswer("msgbox", "a message box \"" + r.prompt + "\"", [&](const ScriptAction& a) -> std::string {
    const json j = json::parse(a.json);
    const std::string answer = j.value("answer", std::string());
    code = MessageBoxAnswerCode(answer);
    bool offered = false;
    for (int c : MessageBoxAnswers(r.buttons)) offered = offered || c == code;
    if (!offered) return "the message box \"" + r.prompt + "\" offers no " + answer + " button";
    const std::string expect = j.value("expect", std::string());
    // The expected piece may stand in the title or in the prompt, and letter case counts. An empty
    // or missing "expect" matches any box.
    if (!expect.empty() && r.title.find(expect) == std::string::npos && r.prompt.find(expect) == std::string::npos)
      return "the message box \"" + r.prompt + "\" does not contain \"" + expect + "\"";
    return "";
  });
  log_("  answered " + std::string(MessageBoxAnswerName(code)));
  return code;
}

FileDialogAnswer ScriptDriver::AnswerFileDialog(const FileDialogRequest& r) {
  // After a failure the script is not consulted; the caller gets a default-made answer.
  if (!failure_.empty()) return {};
  const std::string what = r.kind == FileDialogKind::Open ? "open" : "save";
  const ScriptAction& a = DialogAnswer("file", "a file " + what + " dialog", [](const ScriptAction& action) {
    const json j = json::parse(action.json);
    // Checked inside the refusal so that an optional answer without a path is passed over, while a
    // required one stops the run with this reason. A cancelling answer needs no path.
    if (Confirmed(j) && (!j.contains("path") || !j["path"].is_string()))
      return std::string("a confirmed file dialog needs \"path\"");
    return std::string();
  });
  const json j = json::parse(a.json);
  FileDialogAnswer ans;
  ans.confirmed = Confirmed(j);
  if (ans.confirmed) ans.path = PathOf(j, "path");
  return ans;
}

PrinterAnswer ScriptDriver::AnswerPrinter(const PrinterRequest&) {
  if (!failure_.empty()) return {};
  const ScriptAction& a = DialogAnswer("printer", "a printer dialog", [](const ScriptAction&) { return ""; });
  const json j = json::parse(a.json);
  PrinterAnswer ans;
  ans.confirmed = Confirmed(j);
  // The output file is filled in only for a confirmed dialog, as in the file and browse answers.
  if (ans.confirmed) ans.outputPath = PathOf(j, "output");
  return ans;
}

BrowseAnswer ScriptDriver::AnswerBrowse(const BrowseRequest& r) {
  if (!failure_.empty()) return {};
  const ScriptAction& a =
      DialogAnswer("browse", "a browse dialog \"" + r.title + "\"", [](const ScriptAction&) { return ""; });
  const json j = json::parse(a.json);
  BrowseAnswer ans;
  ans.confirmed = Confirmed(j);
  if (ans.confirmed) {
    // "paths" wins when both it and "path" are given; entries that are not texts are left out.
    if (j.contains("paths") && j["paths"].is_array()) {
      for (const auto& p : j["paths"])
        if (p.is_string()) ans.paths.push_back(os::AbsolutePath(p.get<std::string>()));
    } else if (j.contains("path") && j["path"].is_string()) {
      ans.paths.push_back(PathOf(j, "path"));
    }
    ans.location = PathOf(j, "location");
    ans.name = j.value("name", std::string());
    // Lets an open dialog be answered with a folder and a name: location "/data/in" and name "dem"
    // give the one path "/data/in/dem", and a location alone is itself the item chosen. Explicit
    // paths take precedence.
    if (ans.paths.empty() && r.kind == BrowseKind::Open && !ans.location.empty())
      ans.paths.push_back(ans.name.empty() ? ans.location : ans.location + "/" + ans.name);
    if (j.contains("category") && j["category"].is_string()) ans.category = j["category"].get<std::string>();
  }
  return ans;
}

void ScriptDriver::ShowErrorReport(const std::string& text, bool modal) {
  // A command that reports the script's own failure: the host program says it.
  if (!failure_.empty() && text.find(failure_) != std::string::npos) return;
  log_(std::string("Error report") + (modal ? "" : " (modeless)") + ":\n" + text);
}

void ScriptDriver::FormShown(Form& form, bool modal) {
  if (showObserver_) showObserver_(form, modal);
}

void ScriptDriver::FormHidden(Form& form) {
  if (hideObserver_) hideObserver_(form);
}

// Goes to the same observer as hiding, so that observer cannot tell the two apart and may hear of
// one form more than once.
void ScriptDriver::FormUnloaded(Form& form) {
  if (hideObserver_) hideObserver_(form);
}

void ScriptDriver::Refreshed(Form& form) {
  if (refreshObserver_) refreshObserver_(form);
}

// Unloads what is still open, topmost modal form first and then the other loaded forms from the
// last to the first. An unload may be refused or may load another form, so the lists are gathered
// anew up to three times; the limit keeps a form that will not close from holding this up for
// ever.
void ScriptDriver::CloseOpenForms() {
  for (int round = 0; round < 3; ++round) {
    std::vector<Form*> order;
    const auto modal = ModalStack();
    for (auto it = modal.rbegin(); it != modal.rend(); ++it) order.push_back(*it);
    const auto loaded = LoadedForms();
    // Modal forms are normally loaded as well, so those already in the order are left out here.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
      if (std::find(order.begin(), order.end(), *it) == order.end()) order.push_back(*it);
    if (order.empty()) return;
    for (Form* f : order) {
      // Asked afresh for each form, because unloading one may take others with it. Only addresses
      // are compared, so a pointer to a form that has gone is not read through.
      const auto now = LoadedForms();
      if (std::find(now.begin(), now.end(), f) == now.end()) continue;
      try {
        f->UnloadWithMode(0);
      } catch (...) {
        // Closing after a failed run: nothing more can be done for this form.
      }
    }
  }
}

}  // namespace forms
