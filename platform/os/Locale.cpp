/*
 * Turns typed text into doubles, and doubles and dates into text, using std::from_chars and
 * std::to_chars for floating-point values because they ignore the process locale. Grouped patterns
 * print through Fixed, then Split cuts the text so that Group puts commas into the integer digits
 * alone. The integer conversions round to even before they check their range. Unknown patterns,
 * unknown date codes and out-of-range integers throw through Raise, while unreadable text gives an
 * empty optional.
 */
#include "platform/os/Locale.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/os/Error.h"

namespace os {
namespace {

const char* const kLocaleSource = "Quarnel.Platform.Locale";

[[noreturn]] void Raise(int32_t number) { throw Error(number, kLocaleSource, StandardDescription(number)); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Fixed(double value, int decimals) {
  // The largest double has 309 integer digits, so a sign, a point and the 20 decimals used at most
  // below still fit.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  // A value that rounds to zero prints without a sign.
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string Group(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A comma goes in wherever the digits left are a multiple of three: "1234567" gets one before
    // index 1 and index 4, giving "1,234,567".
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Splits a fixed text into sign, integer digits and decimals.
void Split(const std::string& fixed, std::string& sign, std::string& integer, std::string& decimals) {
  size_t pos = 0;
  sign.clear();
  if (!fixed.empty() && fixed[0] == '-') {
    sign.push_back('-');
    pos = 1;
  }
  const size_t dot = fixed.find('.', pos);
  integer = fixed.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
  decimals = dot == std::string::npos ? "" : fixed.substr(dot + 1);
}

// Indexed by DayOfWeek, so the order must match its numbering.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

std::string Two(int v) {
  std::string s = std::to_string(v);
  if (v < 10) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  size_t i = 0;
  bool negative = false;
  // The sign is taken off by hand because from_chars refuses a leading "+"; it is put back on the
  // result.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  const size_t bodyStart = i;
  // Counts digits on both sides of the point, so "5." and ".5" pass while "." alone does not.
  int digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  // Anything left over, such as a comma or an inner blank, refuses the whole text. The scan also
  // keeps words like "inf", which from_chars would accept, from reaching it.
  if (i != t.size()) return std::nullopt;
  std::string body(t.substr(bodyStart));
  double value = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not a usable number.
    if (body.find_first_of("123456789") == std::string::npos) {
      value = 0;
    } else {
      // Decide by the exponent sign: a tiny value underflows to zero.
      const size_t ep = body.find_first_of("eE");
      // "1e-400" reads as 0, while "1e400" is refused.
      if (ep != std::string::npos && body.find('-', ep) != std::string::npos) {
        value = 0;
      } else {
        return std::nullopt;
      }
    }
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

bool IsNumeric(std::string_view text) { return ParseNumber(text).has_value(); }

std::string FormatGeneral(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  // Negative zero compares equal to 0 and so loses its sign here.
  if (value == 0) return "0";
  char buf[64];
  // Fifteen digits hide binary noise: 0.1 + 0.2 prints as "0.3".
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string FormatNumber(double value, std::string_view pattern) {
  // Comes before the pattern is looked at, so NaN and infinities print as words even with an
  // unknown pattern.
  if (!std::isfinite(value)) return FormatGeneral(value);
  std::string sign, integer, decimals;
  if (pattern == "0") return Fixed(value, 0);
  if (pattern == "0.000") return Fixed(value, 3);
  if (pattern == "0.000000") return Fixed(value, 6);
  if (pattern == "0.00000000") return Fixed(value, 8);
  if (pattern == "#,##0") {
    Split(Fixed(value, 0), sign, integer, decimals);
    return sign.append(Group(integer));
  }
  if (pattern == "#,##0.00####") {
    // Six decimals are printed, then trailing zeros are cut down to two places: 1234.5 becomes
    // "1234.500000" and ends as "1,234.50".
    Split(Fixed(value, 6), sign, integer, decimals);
    while (decimals.size() > 2 && decimals.back() == '0') decimals.pop_back();
    return sign.append(Group(integer)).append(".").append(decimals);
  }
  if (pattern == "#.####################") {
    // A lone zero before the point is dropped, so 0.25 gives ".25"; the point itself stays, so 3
    // gives "3.".
    Split(Fixed(value, 20), sign, integer, decimals);
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    if (integer == "0") integer.clear();
    return sign.append(integer).append(".").append(decimals);
  }
  Raise(err::InvalidArgument);
}

double RoundHalfEven(double value) {
  // nearbyint follows the thread's current rounding mode, so ties go to even only in FE_TONEAREST.
  // A changed mode is not put back afterwards.
  if (std::fegetround() != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  return std::nearbyint(value);
}

double RoundHalfEven(double value, int decimals) {
  // With 2 decimals, 0.125 scales to 12.5, rounds to the even 12 and comes back as 0.12.
  const double scale = std::pow(10.0, decimals);
  return RoundHalfEven(value * scale) / scale;
}

int32_t CLng(double value) {
  const double r = RoundHalfEven(value);
  // Written as a negated range test so that NaN, which fails every comparison, raises too. The
  // rounded value is tested: 2147483647.4 passes, but 2147483647.5 rounds up to 2147483648 and
  // overflows.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(err::Overflow);
  return static_cast<int32_t>(r);
}

int16_t CInt(double value) {
  const double r = RoundHalfEven(value);
  // Ties at the two ends differ: -32768.5 rounds to the even -32768 and passes, while 32767.5
  // becomes 32768 and raises.
  if (!(r >= -32768.0 && r <= 32767.0)) Raise(err::Overflow);
  return static_cast<int16_t>(r);
}

std::string LongDate(const DateTime& d) {
  // A month outside 1 to 12 falls back to January, which keeps the index inside kMonths.
  const int month = d.month >= 1 && d.month <= 12 ? d.month - 1 : 0;
  std::string s = kDays[DayOfWeek(d)];
  s.append(", ").append(kMonths[month]).append(" ").append(std::to_string(d.day));
  s.append(", ").append(std::to_string(d.year));
  return s;
}

std::string LongTime(const DateTime& d) {
  // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 shows as 1 PM.
  const int h12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
  std::string s = std::to_string(h12);
  s.append(":").append(Two(d.minute)).append(":").append(Two(d.second)).append(d.hour < 12 ? " AM" : " PM");
  return s;
}

std::string ShortDate(const DateTime& d) {
  std::string s = std::to_string(d.month);
  s.append("/").append(std::to_string(d.day)).append("/").append(std::to_string(d.year));
  return s;
}

std::string GeneralDate(const DateTime& d) {
  if (d.hour == 0 && d.minute == 0 && d.second == 0) return ShortDate(d);
  std::string s = ShortDate(d);
  s.append(" ").append(LongTime(d));
  return s;
}

// Codes must match exactly, including case.
std::string FormatDate(const DateTime& d, std::string_view code) {
  if (code == "ttttt" || code == "Long Time") return LongTime(d);
  if (code == "ddddd") return ShortDate(d);
  if (code == "Long Date") return LongDate(d);
  if (code == "General Date") return GeneralDate(d);
  Raise(err::InvalidArgument);
}

}  // namespace os
