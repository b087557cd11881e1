/*
 * Builds the closing time block of a report, as plain text or as rich text. Both forms take the
 * same two moments and get their span from ElapsedText, so they agree on the wording of the
 * duration. The plain form joins its pieces in order, while the rich one fills placeholders in a
 * fixed template. If formatting throws, the error is reported at top level and the block comes
 * back empty.
 */
#include "common/ElapsedTime.h"

#include <algorithm>
#include <string_view>

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"
#include "common/TextHelpers.h"
#include "platform/os/Locale.h"

namespace quarnel {

namespace {

std::string Part(int64_t n, const char* singular, const char* plural) {
  // Zero takes the plural, as in "0 minutes".
  return std::to_string(n) + (n == 1 ? singular : plural);
}

// Replaces every occurrence of placeholder; values never hold a placeholder
// (they are dates, times and numbers), so one pass per placeholder is safe.
void ReplaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
  for (auto p = text.find(placeholder); p != std::string::npos; p = text.find(placeholder, p + value.size())) {
    text.replace(p, placeholder.size(), value);
  }
}

}  // namespace

std::string ElapsedText(int64_t s) {
  // Clamped before the divisions, since a C++ remainder keeps the sign of a negative dividend and
  // would print negative parts.
  s = std::max<int64_t>(s, 0);
  // Each remainder drops the larger units: 93784 gives 1 day, 2 hours, 3 minutes and 4 seconds.
  const int64_t days = s / 86400;
  const int64_t hours = (s % 86400) / 3600;
  const int64_t minutes = (s % 3600) / 60;
  const int64_t seconds = s % 60;
  std::string out;
  // Once a larger part is shown, the smaller ones follow even at zero: 3600 gives "1 hour, 0
  // minutes, 0 seconds...".
  if (days > 0) out += Part(days, " day", " days") + ", ";
  if (days > 0 || hours > 0) out += Part(hours, " hour", " hours") + ", ";
  if (days > 0 || hours > 0 || minutes > 0) out += Part(minutes, " minute", " minutes") + ", ";
  out += Part(seconds, " second...", " seconds...");
  return out;
}

std::string ReturnTimeElapsed(const os::DateTime& began, const os::DateTime& completed) {
  try {
    std::string out = "Analysis Began: " + os::LongDate(began) + ";  " + os::LongTime(began);
    out += kCrLf;
    out += "Analysis Complete: " + os::LongDate(completed) + ";  " + os::LongTime(completed);
    out += kCrLf;
    out += "Time Elapsed: " + ElapsedText(os::SecondsBetween(began, completed));
    out += kCrLf;
    out += kCrLf;
    return out;
  } catch (...) {
    HandleProcedureError(true, "ReturnTimeElapsed", kGeneralOperationsModule);
    return "";
  }
}

std::string ReturnTimeElapsedRTF(const os::DateTime& began, const os::DateTime& completed, int32_t fontSize) {
  try {
    // Rich text counts \fs in half points, so a size of 12 is filled in as 24, doubled in 64 bits
    // so that it cannot overflow. The space after that number ends the control word and is not
    // printed.
    std::string out =
        "\\b\\fszzzFontSizezzz Analysis Began:\\b0\\i    zzzTimeBeganzzz\\par\r\n"
        "\\b\\i0 Analysis Complete:\\b0\\i    zzzTimeEndzzz\\par\r\n"
        "\\b\\i0 Time Elapsed:\\b0\\i    zzzTimeElapsedzzz\\par\r\n";
    // Dates, times and counts hold no character that rich text would need escaped.
    ReplaceAll(out, "zzzFontSizezzz", std::to_string(2 * static_cast<int64_t>(fontSize)));
    ReplaceAll(out, "zzzTimeBeganzzz", os::LongDate(began) + " at " + os::LongTime(began));
    ReplaceAll(out, "zzzTimeEndzzz", os::LongDate(completed) + " at " + os::LongTime(completed));
    ReplaceAll(out, "zzzTimeElapsedzzz", ElapsedText(os::SecondsBetween(began, completed)));
    return out;
  } catch (...) {
    HandleProcedureError(true, "ReturnTimeElapsedRTF", kGeneralOperationsModule);
    return "";
  }
}

}  // namespace quarnel
