// Reading a dialog script: the JSON text, its clock and its actions, each
// checked against the script vocabulary before anything runs, so a typing
// slip stops the run at once with the place to mend.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/forms/MessageBox.h"
#include "platform/forms/NearestNames.h"
#include "platform/forms/ScriptNumbers.h"
#include "platform/forms/ScriptVocabulary.h"
#include "platform/forms/ScriptedDriver.h"
#include "platform/os/ControlCharacters.h"
#include "platform/os/Locale.h"
#include "platform/os/UserJson.h"

namespace forms {
namespace {

using ordered = nlohmann::ordered_json;

// Accepts a date alone, "2024-05-01", or a date and time, "2024-05-01T09:00:00", with a T or a
// blank between them. sscanf returns how many fields it filled: 3 for the first form and 7 for the
// second, as the separator counts as one. Other counts are refused, so "2024-05-01T09:00" (6) is
// not a stamp.
bool ParseStamp(const std::string& s, os::DateTime& d) {
  char sep = 0;
  int n = std::sscanf(s.c_str(), "%d-%d-%d%c%d:%d:%d", &d.year, &d.month, &d.day, &sep, &d.hour, &d.minute, &d.second);
  if (n == 3) {
    // With a date alone sscanf left the time fields unwritten; they are set to midnight here.
    d.hour = d.minute = d.second = 0;
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
  }
  return n == 7 && (sep == 'T' || sep == ' ') && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 &&
         d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60 && d.second >= 0 && d.second < 60;
}

// "line 3, column 17" of a byte offset (1-based, as the parser counts).
std::string Place(const std::string& text, size_t byte) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's reason without its own prefix and place.
std::string Reason(const std::string& what) {
  const std::string marker = ": ";
  size_t at = what.find("parse error");
  if (at == std::string::npos) return what;
  at = what.find(marker, at);
  return at == std::string::npos ? what : what.substr(at + marker.size());
}

// Turns each way the reading can fail into a DriverError, so callers have one type to catch. The
// place is worked out from the byte offset against the same text that was parsed.
ordered ParseJson(const std::string& text) {
  try {
    return os::ParseUserJson<ordered>(text, kMaxScriptDepth);
  } catch (const ordered::parse_error& e) {
    throw DriverError("The script is not valid JSON: " + Place(text, e.byte) + ": " + Reason(e.what()));
  } catch (const ordered::out_of_range& e) {
    // A number beyond any double (1e400) is refused by the parser itself.
    const std::string what = e.what();
    // The message opens with a bracketed tag; the two characters of "] " are skipped to leave just
    // the reason.
    const size_t tag = what.find("] ");
    throw DriverError("The script is not valid JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
  } catch (const os::JsonShapeError& e) {
    if (e.kind == os::JsonShapeError::Kind::TooDeep)
      throw DriverError("The script nests lists or objects deeper than " + std::to_string(kMaxScriptDepth) + " levels");
    // The parser would keep the last value: a second "actions" list would
    // replace the first without a word.
    throw DriverError("The script gives the key " + os::QuotedJsonKey(e.key) + " twice in one object (line " +
                      std::to_string(e.line) + "); give each key once");
  }
}

std::string KeyNames(const ScriptVerb& verb) {
  std::vector<std::string> names;
  for (const auto& key : verb.keys) names.push_back(key.name);
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Returns an empty string when nothing is near enough, so callers can append the result without a
// test.
std::string Suggestion(const std::string& wanted, const std::vector<std::string>& known) {
  const auto near = NearestNames(wanted, known, 1);
  return near.empty() ? "" : " (did you mean \"" + near[0] + "\"?)";
}

// The keys that choose a list item: one of "index", "text" and "texts"
// ("pick" and "select" need one, a "check" without any is of a check box),
// and "occurrence" only beside "text".
void CheckItemKeys(const std::string& verb, const ordered& a) {
  if (verb != "pick" && verb != "check" && verb != "select") return;
  // Each contains() counts as 0 or 1, so the sum is how many of the three rival keys the action
  // gives.
  const int given = static_cast<int>(a.contains("index")) + static_cast<int>(a.contains("text")) +
                    static_cast<int>(a.contains("texts"));
  if (given > 1) throw DriverError("give one of \"index\", \"text\" and \"texts\"");
  if (given == 0 && verb != "check")
    throw DriverError(verb == "pick" ? "needs \"index\" or \"text\"" : "needs \"index\", \"text\" or \"texts\"");
  if (a.contains("texts")) {
    const ordered& texts = a["texts"];
    if (!texts.is_array() || texts.empty()) throw DriverError("\"texts\" must be a list of the items' texts");
    for (const auto& t : texts)
      if (!t.is_string()) throw DriverError("\"texts\" must be a list of the items' texts");
  }
  // The upper bound is that of a 32-bit int because the driver later reads the number with AsInt,
  // which refuses anything larger.
  if (a.contains("occurrence")) {
    if (!a.contains("text")) throw DriverError("\"occurrence\" goes with \"text\"");
    if (!WholeNumber(a["occurrence"], 1, std::numeric_limits<int32_t>::max()))
      throw DriverError("\"occurrence\" must be a whole number from 1");
  }
}

// A dialog's answer names files and folders, as its file-name box would: a
// control character in one would cut the name short (a NUL) or make a name
// no list or message can show, and is refused as the dialogs' boxes refuse it.
void CheckAnsweredNames(ScriptTarget target, const ordered& a) {
  // Only dialog answers carry names that come from a file box; a "path" or "name" anywhere else
  // has already been refused as an unknown key.
  if (target != ScriptTarget::Dialog) return;
  auto check = [](const std::string& key, const ordered& value) {
    // A value that is not a text is passed over here; this function judges characters, not types.
    if (!value.is_string()) return;
    if (const std::string where = os::ControlCharacterIn(value.get<std::string>()); !where.empty())
      throw DriverError("\"" + key + "\" holds " + where + ", which no file or folder name may hold");
  };
  for (const char* key : {"path", "location", "name", "output"})
    if (a.contains(key)) check(key, a[key]);
  if (a.contains("paths") && a["paths"].is_array())
    for (const auto& p : a["paths"]) check("paths", p);
}

// One action checked against its verb; throws DriverError(message) without
// the action's place, which the caller adds.
ScriptAction CheckAction(const ordered& a, bool realClock) {
  // The checks build on each other: the verb must be known before its keys can be compared,
  // unknown keys are reported before missing ones so that a misspelt required key gets a
  // suggestion, and values are read last. The first problem found ends the check.
  if (!a.is_object() || !a.contains("do") || !a["do"].is_string()) throw DriverError("needs \"do\"");
  ScriptAction sa;
  sa.verb = a["do"].get<std::string>();
  const ScriptVerb* verb = FindScriptVerb(sa.verb);
  if (!verb) {
    std::vector<std::string> words;
    for (const auto& v : ScriptVerbs()) words.push_back(v.name);
    throw DriverError("unknown action \"" + sa.verb + "\"" + Suggestion(sa.verb, words));
  }
  std::vector<std::string> keys;
  for (const auto& key : verb->keys) keys.push_back(key.name);
  for (const auto& [name, value] : a.items()) {
    if (name == "do" || std::find(keys.begin(), keys.end(), name) != keys.end()) continue;
    throw DriverError("unknown key \"" + name + "\"" + Suggestion(name, keys) + "; \"" + sa.verb + "\" takes " +
                      KeyNames(*verb));
  }
  // Must stay ahead of the reads of a["ms"] and a["key"] below: operator[] on a const JSON object
  // has undefined behaviour when the key is missing.
  for (const auto& key : verb->keys)
    if (key.required && !a.contains(key.name)) throw DriverError("needs \"" + key.name + "\"");
  for (const char* text : {"form", "control", "property"})
    if (a.contains(text) && !a[text].is_string()) throw DriverError(std::string("\"") + text + "\" must be a text");
  if (a.contains("form")) sa.form = a["form"].get<std::string>();
  if (sa.verb == "wait") {
    // The limit follows the clock, which is why the caller settles the clock before it checks any
    // action. The fake limit of 366 days is 31,622,400,000 ms, beyond 32 bits, so the bound is
    // passed as int64_t.
    const double most = realClock ? kMaxRealWaitMs : kMaxFakeWaitMs;
    if (!WholeNumber(a["ms"], 0, static_cast<int64_t>(most)))
      throw DriverError("needs a whole \"ms\" from 0 to " + os::FormatGeneral(most) +
                        (realClock ? " (a minute on the real clock)" : ""));
  }
  if (sa.verb == "msgbox" && (!a["answer"].is_string() || MessageBoxAnswerCode(a["answer"].get<std::string>()) == 0))
    throw DriverError("\"answer\" must be OK, Cancel, Yes or No");
  if (sa.verb == "key" && a["key"] != "Enter" && a["key"] != "Escape")
    throw DriverError("\"key\" must be Enter or Escape");
  CheckItemKeys(sa.verb, a);
  CheckAnsweredNames(verb->target, a);
  // Zero is a meaningful value: the driver tests for afterPumps >= 0, so an action with 0 may run
  // inside a job at the next pump.
  if (a.contains("afterPumps")) {
    const auto pumps = WholeNumber(a["afterPumps"], 0, std::numeric_limits<int32_t>::max());
    if (!pumps) throw DriverError("\"afterPumps\" must be a whole number");
    sa.afterPumps = static_cast<int>(*pumps);
  }
  if (a.contains("optional")) {
    if (!a["optional"].is_boolean()) throw DriverError("\"optional\" must be true or false");
    sa.optional = a["optional"].get<bool>();
  }
  // The action is kept as text: the driver parses it again when it runs and quotes it in failure
  // messages. Since the parser's type is the ordered one, the quoted keys stand in the order the
  // script gave them.
  sa.json = a.dump();
  return sa;
}

}  // namespace

std::shared_ptr<ScriptDriver> ScriptDriver::FromFile(const std::string& path) {
  // Binary mode keeps line ends as they are in the file, so the parser's byte offsets match the
  // text.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DriverError("Cannot read the script '" + path + "'");
  std::ostringstream ss;
  ss << in.rdbuf();
  return FromText(ss.str());
}

// Reads the script in a fixed order: outer shape, unknown outer keys, clock, then actions. Nothing
// runs here; a script that fails any check yields a DriverError and no driver.
std::shared_ptr<ScriptDriver> ScriptDriver::FromText(const std::string& jsonText) {
  const ordered root = ParseJson(jsonText);
  if (!root.is_object() || !root.contains("actions") || !root["actions"].is_array())
    throw DriverError("The script needs an object with an \"actions\" list");
  const std::vector<std::string> rootKeys = {"clock", "start", "actions"};
  for (const auto& [name, value] : root.items())
    if (std::find(rootKeys.begin(), rootKeys.end(), name) == rootKeys.end())
      throw DriverError("The script has an unknown key \"" + name + "\"" + Suggestion(name, rootKeys) +
                        "; it takes clock, start and actions");
  std::shared_ptr<ScriptDriver> d(new ScriptDriver);
  // A script that names no clock gets the fake one, so its waits take no real time.
  const std::string clock = root.value("clock", std::string("fake"));
  if (clock == "real") {
    d->realClock_ = true;
    d->clock_ = std::make_shared<os::SystemClock>();
  } else if (clock == "fake") {
    auto fake = std::make_shared<os::FakeClock>();
    // "start" is looked at for the fake clock only; without it the fake clock keeps the time it
    // was made with.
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
  for (const ordered& a : root["actions"]) {
    try {
      ScriptAction sa = CheckAction(a, d->realClock_);
      // The stored index counts from 0 while messages count from 1, so the third action has index
      // 2 and is reported as "Script action 3".
      sa.index = index;
      d->actions_.push_back(std::move(sa));
    } catch (const DriverError& e) {
      // CheckAction throws a bare reason; the place and the action's own text are put before it
      // here, and the index goes along in the error for callers that want the number.
      throw DriverError("Script action " + std::to_string(index + 1) + " " + a.dump() + ": " + e.what(), index);
    }
    ++index;
  }
  // Goes last because it replaces the process-wide clock: a script refused above never gets that
  // far.
  d->Install();
  return d;
}

}  // namespace forms
