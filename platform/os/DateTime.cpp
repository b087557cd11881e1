/*
 * Turns stamps into seconds since 1970-01-01 and back through a day count, so differences and
 * shifts are plain integer sums with no time zone or leap second.
 */
#include "platform/os/DateTime.h"

namespace os {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day comes last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int64_t ToSeconds(const DateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

int64_t SecondsBetween(const DateTime& a, const DateTime& b) { return ToSeconds(b) - ToSeconds(a); }

int DayOfWeek(const DateTime& d) {
  const int64_t days = DaysFromCivil(d.year, d.month, d.day);
  // Adding 7 lifts a negative remainder: day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
}

DateTime AddSeconds(const DateTime& d, int64_t seconds) {
  int64_t s = ToSeconds(d) + seconds;
  // Rounds down before 1970 too: s = -1 gives day -1 and rest 86399, which is 23:59:59.
  int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
  int64_t rest = s - days * 86400;
  DateTime r;
  CivilFromDays(days, r.year, r.month, r.day);
  r.hour = static_cast<int>(rest / 3600);
  r.minute = static_cast<int>(rest / 60 % 60);
  r.second = static_cast<int>(rest % 60);
  return r;
}

}  // namespace os
