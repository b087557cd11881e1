#include "platform/host/NumberPolicy.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace host::number_policy {

// Until the OS layer's locale policy is linked in, the same rules are kept
// here: blanks around, optional sign, digits with at most one ".", optional
// exponent; "," and everything else refused.
std::optional<double> ParseNumber(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::string_view s = text.substr(begin, end - begin);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  size_t digits = 0;
  bool dot = false;
  std::string body;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      body += c;
    } else if (c == '.' && !dot) {
      dot = true;
      body += c;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    body += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) body += s[i++];
    size_t expDigits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits) body += s[i];
    if (expDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  if (body.front() == '.') body.insert(body.begin(), '0');
  double value = 0;
  auto result = std::from_chars(body.data(), body.data() + body.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = HUGE_VAL;  // overflow reads as an infinite value, which callers refuse as out of range
  } else if (result.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::string FormatGeneral(double value) {
  if (value == 0) return "0";
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  for (auto& c : text)
    if (c == 'e') c = 'E';
  return text;
}

double RoundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace host::number_policy
