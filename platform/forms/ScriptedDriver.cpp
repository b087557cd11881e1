#include "platform/forms/ScriptedDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/forms/Buttons.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextControls.h"
#include "platform/forms/Timer.h"
#include "platform/os/Error.h"
#include "platform/os/Locale.h"
#include "platform/os/ShellOpen.h"

namespace forms {
namespace {

using json = nlohmann::json;

const std::set<std::string> kFormVerbs = {"set", "type",  "pick", "check", "select", "option",
                                          "tab", "press", "key",  "close", "resize", "assert"};
const std::set<std::string> kControlVerbs = {"set", "type", "pick", "check", "select", "option", "tab", "press"};
const std::set<std::string> kDialogVerbs = {"msgbox", "browse", "file", "printer"};

Form* FindLoaded(const std::string& name) {
  const auto forms = LoadedForms();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if ((*it)->Name() == name) return *it;
  return nullptr;
}

std::string Describe(const ScriptAction& a) {
  const json j = json::parse(a.json);
  std::string d = a.verb;
  if (j.contains("control") && j["control"].is_string()) d += std::string(" ") + j["control"].get<std::string>();
  if (!a.form.empty()) d += std::string(" on ") + a.form;
  return d;
}

std::string AsText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number()) return os::FormatGeneral(v.get<double>());
  return v.dump();
}

bool AsBool(const json& v, bool fallback) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return v.get<std::string>() == "true" || v.get<std::string>() == "True";
  return fallback;
}

// A script is a short list of flat actions; anything deeper is refused before
// it is built, so no later walk over it (printing an action) can run out of
// stack.
constexpr int kMaxScriptDepth = 32;

// Waits on the real clock sleep: a minute bounds a script that was meant for
// the fake clock. The fake clock may move a year at a time.
constexpr double kMaxRealWaitMs = 60000;
constexpr double kMaxFakeWaitMs = 366.0 * 24 * 3600 * 1000;

// A whole number within [low, high] (index, size, count); nullopt otherwise,
// so that no out-of-range double is ever cast to an integer.
std::optional<int64_t> WholeNumber(const json& v, int64_t low, int64_t high) {
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (high < 0 || u > static_cast<uint64_t>(high) || static_cast<int64_t>(u) < low) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) {
    const int64_t n = v.get<int64_t>();
    if (n < low || n > high) return std::nullopt;
    return n;
  }
  if (!v.is_number_float()) return std::nullopt;
  const double d = v.get<double>();
  if (!(d >= static_cast<double>(low) && d <= static_cast<double>(high)) || std::floor(d) != d) return std::nullopt;
  return static_cast<int64_t>(d);
}

int AsInt(const json& j, const char* key) {
  const auto n = j.contains(key)
                     ? WholeNumber(j[key], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())
                     : std::nullopt;
  if (!n) throw DriverError(std::string("needs a whole number \"") + key + "\" within the 32-bit range");
  return static_cast<int>(*n);
}

bool Confirmed(const json& j) {
  const std::string a = j.value("answer", std::string("ok"));
  return a == "ok" || a == "OK" || a == "Ok";
}

json ControlProperty(Control& c, const std::string& p) {
  if (p == "Visible") return c.Visible();
  if (p == "Enabled") return c.Enabled();
  if (p == "Left") return c.Left();
  if (p == "Top") return c.Top();
  if (p == "Width") return c.Width();
  if (p == "Height") return c.Height();
  if (p == "TabIndex") return c.TabIndex();
  if (p == "ToolTipText") return c.ToolTipText();
  if (auto* b = dynamic_cast<CommandButton*>(&c)) {
    if (p == "Caption") return b->Caption();
    if (p == "Default") return b->Default();
    if (p == "Cancel") return b->Cancel();
  }
  if (auto* l = dynamic_cast<Label*>(&c); l && p == "Caption") return l->Caption();
  if (auto* f = dynamic_cast<Frame*>(&c); f && p == "Caption") return f->Caption();
  if (auto* k = dynamic_cast<CheckBox*>(&c)) {
    if (p == "Caption") return k->Caption();
    if (p == "Value") return k->Value();
  }
  if (auto* o = dynamic_cast<OptionButton*>(&c)) {
    if (p == "Caption") return o->Caption();
    if (p == "Value") return o->Value();
  }
  if (auto* t = dynamic_cast<TextBox*>(&c)) {
    if (p == "Text") return t->Text();
    if (p == "Locked") return t->Locked();
  }
  if (auto* r = dynamic_cast<RichTextBox*>(&c)) {
    if (p == "Text") return r->Text();
    if (p == "TextRTF") return r->TextRTF();
    if (p == "Locked") return r->Locked();
  }
  if (auto* l = dynamic_cast<ListBox*>(&c)) {
    if (p == "Text") return l->Text();
    if (p == "ListIndex") return l->ListIndex();
    if (p == "ListCount") return l->ListCount();
    if (p == "SelCount") return l->SelCount();
  }
  if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
    if (p == "Text") return cb->Text();
    if (p == "ListIndex") return cb->ListIndex();
    if (p == "ListCount") return cb->ListCount();
    if (p == "Locked") return cb->Locked();
  }
  if (auto* ts = dynamic_cast<TabStrip*>(&c); ts && p == "SelectedItem") return ts->SelectedItem();
  if (auto* tm = dynamic_cast<Timer*>(&c); tm && p == "Interval") return tm->Interval();
  if (auto* cd = dynamic_cast<CommonDialog*>(&c); cd && p == "FileName") return cd->FileName();
  throw DriverError("Control '" + c.Name() + "' has no property '" + p + "' a script can read");
}

json FormProperty(Form& f, const std::string& p) {
  if (p == "Caption") return f.Caption();
  if (p == "Visible") return f.Visible();
  if (p == "Enabled") return f.Enabled();
  if (p == "Left") return f.Left();
  if (p == "Top") return f.Top();
  if (p == "Width") return f.Width();
  if (p == "Height") return f.Height();
  if (p == "ScaleWidth") return f.ScaleWidth();
  if (p == "ScaleHeight") return f.ScaleHeight();
  throw DriverError("Form '" + f.Name() + "' has no property '" + p + "' a script can read");
}

bool Matches(const json& actual, const json& expected) {
  if (actual.is_boolean() && expected.is_number()) return actual.get<bool>() == (expected.get<double>() != 0);
  if (actual.is_number() && expected.is_boolean()) return (actual.get<double>() != 0) == expected.get<bool>();
  if (actual.is_number() && expected.is_number()) return actual.get<double>() == expected.get<double>();
  return actual == expected;
}

bool ParseStamp(const std::string& s, os::DateTime& d) {
  char sep = 0;
  int n = std::sscanf(s.c_str(), "%d-%d-%d%c%d:%d:%d", &d.year, &d.month, &d.day, &sep, &d.hour, &d.minute, &d.second);
  if (n == 3) {
    d.hour = d.minute = d.second = 0;
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
  }
  return n == 7 && (sep == 'T' || sep == ' ') && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 &&
         d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60 && d.second >= 0 && d.second < 60;
}

}  // namespace

ScriptDriver::ScriptDriver() : log_([](const std::string& s) { std::cerr << s << "\n"; }) {}

ScriptDriver::~ScriptDriver() {
  if (clock_ && os::CurrentClock() == clock_) os::SetClock(previousClock_);
  os::SetShellOpener({});
}

std::shared_ptr<ScriptDriver> ScriptDriver::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DriverError("Cannot read the script '" + path + "'");
  std::ostringstream ss;
  ss << in.rdbuf();
  return FromText(ss.str());
}

std::shared_ptr<ScriptDriver> ScriptDriver::FromText(const std::string& jsonText) {
  bool tooDeep = false;
  json root = json::parse(
      jsonText,
      [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxScriptDepth) tooDeep = true;
        return !tooDeep;
      },
      false);
  if (tooDeep)
    throw DriverError("The script nests lists or objects deeper than " + std::to_string(kMaxScriptDepth) + " levels");
  if (root.is_discarded()) throw DriverError("The script is not valid JSON");
  if (!root.is_object() || !root.contains("actions") || !root["actions"].is_array())
    throw DriverError("The script needs an object with an \"actions\" list");
  std::shared_ptr<ScriptDriver> d(new ScriptDriver);
  const std::string clock = root.value("clock", std::string("fake"));
  if (clock == "real") {
    d->realClock_ = true;
    d->clock_ = std::make_shared<os::SystemClock>();
  } else if (clock == "fake") {
    auto fake = std::make_shared<os::FakeClock>();
    if (root.contains("start")) {
      os::DateTime start;
      if (!root["start"].is_string() || !ParseStamp(root["start"].get<std::string>(), start))
        throw DriverError("The script's \"start\" is not a date and time like 2024-05-01T09:00:00");
      fake->Set(start);
    }
    d->clock_ = fake;
  } else {
    throw DriverError("The script's \"clock\" must be \"fake\" or \"real\"");
  }
  int index = 0;
  for (const json& a : root["actions"]) {
    const std::string at = std::string("Script action ") + std::to_string(index) + ": ";
    if (!a.is_object() || !a.contains("do") || !a["do"].is_string()) throw DriverError(at + "needs \"do\"", index);
    ScriptAction sa;
    sa.index = index;
    sa.verb = a["do"].get<std::string>();
    sa.json = a.dump();
    if (!kFormVerbs.count(sa.verb) && !kDialogVerbs.count(sa.verb) && sa.verb != "wait")
      throw DriverError(at + "unknown action \"" + sa.verb + "\"", index);
    if (kFormVerbs.count(sa.verb)) {
      if (!a.contains("form") || !a["form"].is_string()) throw DriverError(at + "needs \"form\"", index);
      sa.form = a["form"].get<std::string>();
    }
    if (kControlVerbs.count(sa.verb) && (!a.contains("control") || !a["control"].is_string()))
      throw DriverError(at + "needs \"control\"", index);
    if (sa.verb == "assert" && (!a.contains("property") || !a.contains("equals")))
      throw DriverError(at + "needs \"property\" and \"equals\"", index);
    if (sa.verb == "wait") {
      const double most = d->realClock_ ? kMaxRealWaitMs : kMaxFakeWaitMs;
      if (!a.contains("ms") || !WholeNumber(a["ms"], 0, static_cast<int64_t>(most)))
        throw DriverError(at + "needs a whole \"ms\" from 0 to " + os::FormatGeneral(most) +
                              (d->realClock_ ? " (a minute on the real clock)" : ""),
                          index);
    }
    if (sa.verb == "msgbox" && MessageBoxAnswerCode(a.value("answer", std::string())) == 0)
      throw DriverError(at + "\"answer\" must be OK, Cancel, Yes or No", index);
    if (a.contains("afterPumps")) {
      const auto pumps = WholeNumber(a["afterPumps"], 0, std::numeric_limits<int32_t>::max());
      if (!pumps) throw DriverError(at + "\"afterPumps\" must be a whole number", index);
      sa.afterPumps = static_cast<int>(*pumps);
    }
    d->actions_.push_back(std::move(sa));
    ++index;
  }
  d->previousClock_ = os::CurrentClock();
  os::SetClock(d->clock_);
  ScriptDriver* self = d.get();
  os::SetShellOpener([self](const std::string& target, const std::string& folder) {
    self->shellOpens_.push_back(target);
    self->shellOpenCommands_.push_back(os::ShellOpenArguments(target));
    self->log_("Shell open: " + target + (folder.empty() ? "" : std::string(" (in ") + folder + ")"));
    return true;
  });
  return d;
}

void ScriptDriver::SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
void ScriptDriver::SetShowObserver(std::function<void(Form&, bool)> observer) { showObserver_ = std::move(observer); }

void ScriptDriver::Fail(const std::string& message, int index) {
  throw DriverError("Script action " + std::to_string(index) + ": " + message, index);
}

ScriptDriver::Readiness ScriptDriver::HeadReadiness() {
  if (Finished()) return Readiness::NotReady;
  const ScriptAction& a = actions_[next_];
  if (kDialogVerbs.count(a.verb)) return Readiness::NotReady;
  if (a.verb != "wait") {
    Form* f = FindLoaded(a.form);
    if (!f || !Actions::TakesActions(*f)) return Readiness::NotReady;
  }
  if (a.afterPumps >= 0 && pumpsSinceAction_ < a.afterPumps) return Readiness::NeedsPumps;
  return Readiness::Ready;
}

void ScriptDriver::RunModal(Form& form) {
  long idlePumps = 0;
  while (form.IsLoaded() && form.Visible()) {
    if (Finished())
      Fail("the script ended while the modal form '" + form.Name() + "' is open", static_cast<int>(actions_.size()));
    switch (HeadReadiness()) {
      case Readiness::Ready:
        RunAction(next_);
        idlePumps = 0;
        break;
      case Readiness::NeedsPumps:
        Pump();
        if (++idlePumps > 1000000) Fail("waited too long for its pumps", static_cast<int>(next_));
        break;
      case Readiness::NotReady: {
        const ScriptAction& a = actions_[next_];
        std::string why = kDialogVerbs.count(a.verb)
                              ? std::string("it answers a ") + a.verb + " dialog, but none is open"
                              : std::string("its form '") + a.form + "' is not ready";
        Fail("cannot run (" + Describe(a) + "): " + why + "; the modal form '" + form.Name() + "' waits for input",
             static_cast<int>(next_));
      }
    }
  }
}

int ScriptDriver::Pump() {
  ++pumpsSinceAction_;
  int n = FireDueTimers();
  RunHeadFromPump();
  return n;
}

void ScriptDriver::RunHeadFromPump() {
  if (Finished() || HeadReadiness() != Readiness::Ready) return;
  const ScriptAction& a = actions_[next_];
  // Inside a running job only actions meant for it run: those that wait for
  // pumps and those on modeless forms (a progress meter's Stop button).
  bool forJob = a.afterPumps >= 0;
  if (!forJob && a.verb != "wait") {
    Form* f = FindLoaded(a.form);
    forJob = f && !f->IsModal();
  }
  if (forJob) RunAction(next_);
}

void ScriptDriver::RunAction(size_t i) {
  next_ = i + 1;
  pumpsSinceAction_ = 0;
  const ScriptAction& a = actions_[i];
  const int index = static_cast<int>(i);
  const json j = json::parse(a.json);
  try {
    if (a.verb == "wait") {
      const int64_t ms = *WholeNumber(j["ms"], 0, static_cast<int64_t>(kMaxFakeWaitMs));
      if (realClock_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      } else if (auto fake = std::dynamic_pointer_cast<os::FakeClock>(clock_)) {
        fake->Advance(ms);
      }
      Pump();
      return;
    }
    Form* f = FindLoaded(a.form);
    if (!f) Fail("the form '" + a.form + "' is not loaded", index);
    Form& form = *f;
    auto control = [&]() -> Control& { return Actions::Find(form, j["control"].get<std::string>()); };
    if (a.verb == "set") {
      act_.SetText(control(), AsText(j.value("value", json(""))));
    } else if (a.verb == "type") {
      act_.Type(control(), AsText(j.value("value", json(""))));
    } else if (a.verb == "pick") {
      if (j.contains("index"))
        act_.Pick(control(), AsInt(j, "index"));
      else if (j.contains("text"))
        act_.Pick(control(), AsText(j["text"]));
      else
        throw DriverError("needs \"index\" or \"text\"");
    } else if (a.verb == "check") {
      const bool v = AsBool(j.value("value", json(true)), true);
      if (j.contains("index"))
        act_.Check(control(), AsInt(j, "index"), v);
      else
        act_.Check(control(), v);
    } else if (a.verb == "select") {
      act_.Select(control(), AsInt(j, "index"), AsBool(j.value("value", json(true)), true));
    } else if (a.verb == "option") {
      act_.Choose(control());
    } else if (a.verb == "tab") {
      act_.SelectTab(control(), AsInt(j, "index"));
    } else if (a.verb == "press") {
      act_.Press(control());
    } else if (a.verb == "key") {
      const std::string k = j.value("key", std::string());
      if (k != "Enter" && k != "Escape") throw DriverError("\"key\" must be Enter or Escape");
      act_.PressKey(form, k == "Enter" ? Key::Enter : Key::Escape);
    } else if (a.verb == "close") {
      act_.Close(form);
    } else if (a.verb == "resize") {
      act_.Resize(form, AsInt(j, "width"), AsInt(j, "height"));
    } else if (a.verb == "assert") {
      const std::string p = j["property"].get<std::string>();
      const json actual = j.contains("control") ? ControlProperty(control(), p) : FormProperty(form, p);
      if (!Matches(actual, j["equals"]))
        throw DriverError("assert failed: " + p + " is " + actual.dump() + ", expected " + j["equals"].dump());
    }
  } catch (const DriverError& e) {
    if (e.actionIndex >= 0) throw;
    Fail("(" + Describe(a) + ") " + e.what(), index);
  } catch (const os::Error& e) {
    Fail("(" + Describe(a) + ") error " + std::to_string(e.number) + ": " + e.description, index);
  } catch (const json::exception& e) {
    Fail("(" + Describe(a) + ") malformed: " + e.what(), index);
  }
}

int ScriptDriver::AnswerMessageBox(const MessageBoxRequest& r) {
  log_("Message box [" + r.title + "]: " + r.prompt);
  if (Finished()) Fail("a message box appeared after the script ended: " + r.prompt, static_cast<int>(actions_.size()));
  const ScriptAction& a = actions_[next_];
  const int index = static_cast<int>(next_);
  if (a.verb != "msgbox") Fail("a message box \"" + r.prompt + "\" appeared but the action is " + Describe(a), index);
  const json j = json::parse(a.json);
  const std::string answer = j.value("answer", std::string());
  const int code = MessageBoxAnswerCode(answer);
  bool offered = false;
  for (int c : MessageBoxAnswers(r.buttons)) offered = offered || c == code;
  if (!offered) Fail("the message box \"" + r.prompt + "\" offers no " + answer + " button", index);
  const std::string expect = j.value("expect", std::string());
  if (!expect.empty() && r.title.find(expect) == std::string::npos && r.prompt.find(expect) == std::string::npos)
    Fail("the message box \"" + r.prompt + "\" does not contain \"" + expect + "\"", index);
  next_++;
  pumpsSinceAction_ = 0;
  log_("  answered " + std::string(MessageBoxAnswerName(code)));
  return code;
}

FileDialogAnswer ScriptDriver::AnswerFileDialog(const FileDialogRequest& r) {
  const std::string what = r.kind == FileDialogKind::Open ? "open" : "save";
  if (Finished()) Fail("a file " + what + " dialog appeared after the script ended", static_cast<int>(actions_.size()));
  const ScriptAction& a = actions_[next_];
  const int index = static_cast<int>(next_);
  if (a.verb != "file") Fail("a file " + what + " dialog appeared but the action is " + Describe(a), index);
  const json j = json::parse(a.json);
  FileDialogAnswer ans;
  ans.confirmed = Confirmed(j);
  if (ans.confirmed) {
    if (!j.contains("path") || !j["path"].is_string()) Fail("a confirmed file dialog needs \"path\"", index);
    ans.path = j["path"].get<std::string>();
  }
  next_++;
  pumpsSinceAction_ = 0;
  return ans;
}

PrinterAnswer ScriptDriver::AnswerPrinter(const PrinterRequest&) {
  if (Finished()) Fail("a printer dialog appeared after the script ended", static_cast<int>(actions_.size()));
  const ScriptAction& a = actions_[next_];
  const int index = static_cast<int>(next_);
  if (a.verb != "printer") Fail("a printer dialog appeared but the action is " + Describe(a), index);
  const json j = json::parse(a.json);
  PrinterAnswer ans;
  ans.confirmed = Confirmed(j);
  if (ans.confirmed) ans.outputPath = j.value("output", std::string());
  next_++;
  pumpsSinceAction_ = 0;
  return ans;
}

BrowseAnswer ScriptDriver::AnswerBrowse(const BrowseRequest& r) {
  if (Finished())
    Fail("a browse dialog \"" + r.title + "\" appeared after the script ended", static_cast<int>(actions_.size()));
  const ScriptAction& a = actions_[next_];
  const int index = static_cast<int>(next_);
  if (a.verb != "browse") Fail("a browse dialog \"" + r.title + "\" appeared but the action is " + Describe(a), index);
  const json j = json::parse(a.json);
  BrowseAnswer ans;
  ans.confirmed = Confirmed(j);
  if (ans.confirmed) {
    if (j.contains("paths") && j["paths"].is_array()) {
      for (const auto& p : j["paths"])
        if (p.is_string()) ans.paths.push_back(p.get<std::string>());
    } else if (j.contains("path") && j["path"].is_string()) {
      ans.paths.push_back(j["path"].get<std::string>());
    }
    ans.location = j.value("location", std::string());
    ans.name = j.value("name", std::string());
    if (ans.paths.empty() && r.kind == BrowseKind::Open && !ans.location.empty())
      ans.paths.push_back(ans.name.empty() ? ans.location : ans.location + "/" + ans.name);
    if (j.contains("category") && j["category"].is_string()) ans.category = j["category"].get<std::string>();
  }
  next_++;
  pumpsSinceAction_ = 0;
  return ans;
}

void ScriptDriver::ShowErrorReport(const std::string& text, bool modal) {
  log_(std::string("Error report") + (modal ? "" : " (modeless)") + ":\n" + text);
}

void ScriptDriver::FormShown(Form& form, bool modal) {
  if (showObserver_) showObserver_(form, modal);
}

void ScriptDriver::CloseOpenForms() {
  for (int round = 0; round < 3; ++round) {
    std::vector<Form*> order;
    const auto modal = ModalStack();
    for (auto it = modal.rbegin(); it != modal.rend(); ++it) order.push_back(*it);
    const auto loaded = LoadedForms();
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
      if (std::find(order.begin(), order.end(), *it) == order.end()) order.push_back(*it);
    if (order.empty()) return;
    for (Form* f : order) {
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
