/*
 * Decides from a step, a count and a mark whether a bar is redrawn, and turns elapsed seconds into
 * estimates and label texts. RedrawStep supplies the fraction for FillWidth and the percentage for
 * PercentLabel; the caller then moves its mark with AdvanceMark. Nothing is remembered here, so
 * the caller holds the mark between calls.
 */
#include "ui/progress/ProgressRules.h"

#include <charconv>
#include <cmath>

#include "platform/os/Locale.h"

namespace quarnel {

namespace {

BarStep Step(int32_t step, int32_t count, double threshold) {
  BarStep out;
  // A count of zero or less leaves the fraction at 0, which avoids the division and, with a mark
  // of 0, gives no redraw.
  if (count > 0) {
    out.fraction = static_cast<float>(static_cast<double>(step) / static_cast<double>(count));
  }
  const float hundredfold = out.fraction * 100.0f;
  out.percent = static_cast<float>(os::RoundHalfEven(static_cast<double>(hundredfold), 2));
  // Both sides are compared in single precision, so step 1 of 1000 meets a threshold of 0.1
  // exactly and redraws.
  out.redraw = static_cast<float>(threshold) <= out.percent;
  return out;
}

std::string TwoDigits(int64_t value) {
  const int64_t magnitude = value < 0 ? -value : value;
  std::string out;
  if (value < 0) out.push_back('-');
  if (magnitude < 10) out.push_back('0');
  out.append(std::to_string(magnitude));
  return out;
}

}  // namespace

BarStep RedrawStep(int32_t step, int32_t count, double mark) { return Step(step, count, mark + 0.1); }

BarStep RedrawStep(int32_t step, int32_t count, float mark) {
  return Step(step, count, static_cast<double>(mark) + 0.1);
}

double AdvanceMark(double mark) { return mark + 0.1; }

float AdvanceMark(float mark) { return static_cast<float>(static_cast<double>(mark) + 0.1); }

std::string PercentLabel(float percent) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, percent);
  std::string label("(");
  label.append(buffer, result.ptr);
  label.append("%)");
  return label;
}

double FillWidth(float fraction, double troughWidth) { return static_cast<double>(fraction) * (troughWidth - 90); }

double EstimateTotalSeconds(int32_t step, int32_t count, double elapsed, int32_t adjustCount, int32_t adjustCounter) {
  // The second formula divides by the passes finished, adjustCounter - 1, so it needs a counter of
  // at least 2. With adjustCount 50, counter 11 and 20 seconds elapsed it gives 50 x 20 / 10 =
  // 100.
  if (adjustCounter < 2 || adjustCount < 1) {
    return static_cast<double>(count) * elapsed / static_cast<double>(step);
  }
  return static_cast<double>(adjustCount) * elapsed / static_cast<double>(adjustCounter - 1);
}

bool EstimateStaysOn(int32_t step, int32_t adjustCounter) { return !(adjustCounter == 1 || step == 1); }

int64_t EstimateTotalSecondsWide(int32_t step, int32_t count, int64_t elapsed) {
  const int64_t product = static_cast<int64_t>(count) * elapsed;
  return static_cast<int64_t>(os::RoundHalfEven(static_cast<double>(product) / static_cast<double>(step)));
}

std::string HoursMinutesSeconds(int64_t seconds) {
  // 3725 seconds split into 1 hour, 2 minutes and 5 seconds, giving "1:02:05".
  const int64_t hours = seconds / 3600;
  const int64_t rest = seconds - 3600 * hours;
  const int64_t minutes = rest / 60;
  const int64_t secs = rest - 60 * minutes;
  return std::to_string(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(secs);
}

std::string CompletionText(const os::DateTime& start, double totalSeconds) {
  const os::DateTime done = os::AddSeconds(start, static_cast<int64_t>(os::RoundHalfEven(totalSeconds)));
  // Exactly 86400 seconds still shows the time alone.
  if (totalSeconds > 86400) return os::FormatDate(done, "ttttt") + ", " + os::FormatDate(done, "ddddd");
  return os::FormatDate(done, "ttttt");
}

}  // namespace quarnel
