#pragma once
// A local date and time stamp in whole seconds, as the clock hands it out and
// the report texts print it.

#include <cstdint>

namespace os {

struct DateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const DateTime&) const = default;
};

// Whole seconds from a to b (negative when b is earlier).
int64_t SecondsBetween(const DateTime& a, const DateTime& b);

// Day of the week, 0 = Sunday.
int DayOfWeek(const DateTime& d);

// The stamp moved by a number of seconds (calendar arithmetic, no time zone).
DateTime AddSeconds(const DateTime& d, int64_t seconds);

}  // namespace os
