#pragma once
// The progress meters' redraw rule and time estimates, as plain functions of
// counts, marks and seconds, so that the cadence and the label texts can be
// checked without a window or a real clock.

#include <cstdint>
#include <string>

#include "platform/os/DateTime.h"

namespace quarnel {

// The outcome of the redraw rule for one call: the fraction done (single
// precision, not clamped), the percentage rounded to 2 decimals and whether
// the bar is redrawn. The caller advances its mark by 0.1 when it redraws.
struct BarStep {
  float fraction = 0;
  float percent = 0;
  bool redraw = false;
};

// Two-bar meter: the mark is held in double precision.
BarStep RedrawStep(int32_t step, int32_t count, double mark);
// One-bar meter: the mark is held in single precision.
BarStep RedrawStep(int32_t step, int32_t count, float mark);

// The advance a redraw makes to the mark.
double AdvanceMark(double mark);
float AdvanceMark(float mark);

// "(" + the percentage as the shortest decimal of its single-precision value + "%)".
std::string PercentLabel(float percent);

// The fill width for a fraction of a trough: fraction x (trough width - 90).
double FillWidth(float fraction, double troughWidth);

// Two-bar estimate of the total seconds from the elapsed seconds: count x E /
// step, or adjustCount x E / (adjustCounter - 1) for a counted loop.
double EstimateTotalSeconds(int32_t step, int32_t count, double elapsed, int32_t adjustCount, int32_t adjustCounter);
// The two-bar meter switches its estimate off for the first pass or step.
bool EstimateStaysOn(int32_t step, int32_t adjustCounter);

// One-bar estimate: count x E / step rounded half to even. The product is
// formed in 64 bits, so long jobs on large rasters keep their estimate; where
// a 32-bit product would not overflow the result is the same.
int64_t EstimateTotalSecondsWide(int32_t step, int32_t count, int64_t elapsed);

// "h:mm:ss" of a remaining time, hours unbounded, truncation toward zero (a
// negative time keeps its signs: -90 gives "0:-01:-30").
std::string HoursMinutesSeconds(int64_t seconds);

// The estimated completion time: start + total, "ttttt, ddddd" past one day,
// else "ttttt".
std::string CompletionText(const os::DateTime& start, double totalSeconds);

}  // namespace quarnel
