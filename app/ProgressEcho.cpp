/*
 * Turns status messages and meter states into lines for the callback given at construction,
 * dropping repeats and thinning out fast meters. Meter keeps one state per meter name, holding
 * back a line that comes too soon; MeterEnded prints what is still held and forgets the meter.
 * StepProgressLine and MeterFormLine build the lines that callers pass to Meter, the latter from a
 * form's visible labels.
 */
#include "app/ProgressEcho.h"

#include <cstdio>

#include "platform/forms/Form.h"
#include "platform/forms/TextControls.h"

namespace app {

ProgressEcho::ProgressEcho(Out out, Clock clock, int64_t intervalMs)
    : out_(std::move(out)), clock_(std::move(clock)), intervalMs_(intervalMs) {}

void ProgressEcho::Status(const std::string& text) {
  if (text.empty() || text == lastStatus_) return;
  lastStatus_ = text;
  out_(text);
}

// With an interval of 250, changed lines at 0, 100, 200 and 260 ms print the first and the last;
// the one at 200 replaces the one held at 100, and printing at 260 clears it.
void ProgressEcho::Meter(const std::string& meter, const std::string& line) {
  State& s = meters_[meter];
  if (line == s.printed) {
    // The meter is back at what was printed last, so a held line would be out of date at the end.
    s.pending.clear();
    return;
  }
  const int64_t now = clock_();
  if (s.printedAt && now - *s.printedAt < intervalMs_) {
    s.pending = line;
    return;
  }
  s.printed = line;
  s.pending.clear();
  s.printedAt = now;
  out_(line);
}

void ProgressEcho::MeterEnded(const std::string& meter) {
  auto it = meters_.find(meter);
  if (it == meters_.end()) return;
  if (!it->second.pending.empty()) out_(it->second.pending);
  // Forgetting the state lets a later meter of the same name print its first line at once.
  meters_.erase(it);
}

std::string StepProgressLine(int32_t min, int32_t max, int32_t position, const std::string& message) {
  // Widened before subtracting, since the span of two int32_t values can overflow 32 bits. From 0
  // to 200 at 40 gives 40 * 100 / 200 = 20%; an empty range counts as 100%.
  const int64_t span = static_cast<int64_t>(max) - min;
  const int64_t done = static_cast<int64_t>(position) - min;
  const int64_t percent = span > 0 ? done * 100 / span : 100;
  std::string line =
      "Progress " + std::to_string(done) + " of " + std::to_string(span) + " (" + std::to_string(percent) + "%)";
  if (!message.empty()) line += ": " + message;
  return line;
}

namespace {

// A label's caption, empty for a missing label or a placeholder ("-----").
std::string Caption(forms::Form& form, const std::string& name) {
  auto* label = dynamic_cast<forms::Label*>(form.Control(name));
  if (!label || !label->Visible()) return "";
  std::string text = label->Caption();
  if (text.find_first_not_of("- ") == std::string::npos) return "";
  return text;
}

std::string Bar(forms::Form& form, const std::string& suffix) {
  std::string parts;
  for (const char* name : {"lblRecordNumber", "lblPercentDone", "lblIndex"}) {
    const std::string text = Caption(form, name + suffix);
    if (text.empty()) continue;
    if (!parts.empty()) parts += ' ';
    parts += text;
  }
  return parts;
}

}  // namespace

std::optional<std::string> MeterFormLine(forms::Form& form) {
  if (!form.Control("lblPercentDone")) return std::nullopt;
  std::string line = Bar(form, "");
  const std::string inner = Bar(form, "Short");
  if (!inner.empty()) line += (line.empty() ? "" : " | ") + inner;
  if (line.empty()) return std::nullopt;
  return form.Name() + ": " + line;
}

}  // namespace app
