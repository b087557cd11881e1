#pragma once
// The closing block of every report: when the analysis began, when it
// completed and how long it took. The two moments come from the caller
// (normally os::Now() at the start and the end of a run).

#include <cstdint>
#include <string>

#include "platform/os/DateTime.h"

namespace quarnel {

// "2 minutes, 5 seconds...": from the largest nonzero part among days, hours
// and minutes down to the seconds; singular words only for exactly 1. A
// negative span (a clock set back) counts as 0 seconds.
std::string ElapsedText(int64_t seconds);

// "Analysis Began: <long date>;  <long time>" CR LF, "Analysis Complete: ..."
// CR LF, "Time Elapsed: <span>" CR LF CR LF.
std::string ReturnTimeElapsed(const os::DateTime& began, const os::DateTime& completed);

// The same three lines as a rich-text fragment for the middle of a report:
// bold labels, italic values, the font set to fontSize points; no group
// braces, and italic is still on at its end.
std::string ReturnTimeElapsedRTF(const os::DateTime& began, const os::DateTime& completed, int32_t fontSize);

}  // namespace quarnel
