/*
 * Turns RTF into the plain UTF-8 text a reader would see, in one pass over the input. Braces push
 * and pop a per-group hidden flag, and text is written only while the innermost group is visible.
 * Escapes, hex bytes and control words are decoded on the way, and input that is cut short ends
 * the pass without an error.
 */
#include "ui/report/LargeReportText.h"

#include <cstdint>
#include <vector>

#include "platform/os/TextFiles.h"

namespace quarnel {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Groups whose text is no part of what a reader sees.
bool IsHiddenDestination(std::string_view word) {
  return word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict";
}

}  // namespace

std::string PlainTextOfRtf(std::string_view rtf) {
  std::string out;
  out.reserve(rtf.size() / 2);
  // The first entry stands for text outside any group and is never popped, so back() stays valid
  // even with surplus closing braces.
  std::vector<bool> hidden{false};  // per open group
  uint32_t highSurrogate = 0;
  size_t i = 0;
  auto text = [&](std::string_view piece) {
    if (!hidden.back()) out += piece;
  };
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (c == '{') {
      // A group inherits its parent's flag, and one opening with \* is hidden from the start.
      hidden.push_back(hidden.back() || rtf.substr(i + 1, 2) == "\\*");
      ++i;
    } else if (c == '}') {
      if (hidden.size() > 1) hidden.pop_back();
      ++i;
    } else if (c == '\r' || c == '\n') {
      ++i;
    } else if (c != '\\') {
      text(rtf.substr(i, 1));
      ++i;
    } else if (i + 1 >= rtf.size()) {
      ++i;
    } else if (const char next = rtf[i + 1]; next == '\\' || next == '{' || next == '}') {
      text(rtf.substr(i + 1, 1));
      i += 2;
    } else if (next == '\'') {
      const int hi = i + 2 < rtf.size() ? HexValue(rtf[i + 2]) : -1;
      const int lo = i + 3 < rtf.size() ? HexValue(rtf[i + 3]) : -1;
      // \'e9 gives 14 * 16 + 9 = 233, which is é in code page 1252; without two hex digits nothing
      // is written.
      if (hi >= 0 && lo >= 0 && !hidden.back())
        out += os::Cp1252ToUtf8(std::string(1, static_cast<char>(hi * 16 + lo)));
      i += 4;
    } else if (!IsLetter(next)) {
      i += 2;  // a control symbol: \~, \-, \_ and the like
    } else {
      size_t j = i + 1;
      while (j < rtf.size() && IsLetter(rtf[j])) ++j;
      const std::string_view word = rtf.substr(i + 1, j - i - 1);
      bool negative = false;
      long long parameter = 0;
      bool hasParameter = false;
      if (j < rtf.size() && rtf[j] == '-') negative = true, ++j;
      // The bound stops a long run of digits from overflowing the parameter.
      while (j < rtf.size() && IsDigit(rtf[j]) && parameter < 1000000) {
        parameter = parameter * 10 + (rtf[j] - '0');
        hasParameter = true;
        ++j;
      }
      // One space belongs to the control word as its delimiter; a second one is text.
      if (j < rtf.size() && rtf[j] == ' ') ++j;
      i = j;
      if (negative) parameter = -parameter;
      if (IsHiddenDestination(word)) {
        hidden.back() = true;
      } else if (word == "par" || word == "line") {
        text("\r\n");
      } else if (word == "tab") {
        text("\t");
      } else if (word == "u" && hasParameter) {
        // RTF writes the code unit as a signed 16-bit number, so -3913 becomes 61623.
        uint32_t unit = static_cast<uint32_t>(parameter < 0 ? parameter + 65536 : parameter) & 0xFFFF;
        if (i < rtf.size() && rtf[i] != '\\' && rtf[i] != '{' && rtf[i] != '}') ++i;  // the fallback character
        if (hidden.back()) continue;
        if (unit >= 0xD800 && unit < 0xDC00) {
          highSurrogate = unit;
          continue;
        }
        // A surrogate pair is joined into one character: D83D and DE00 give 10000 + F400 + 200 =
        // 1F600, all hexadecimal.
        if (unit >= 0xDC00 && unit < 0xE000 && highSurrogate)
          unit = 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
        highSurrogate = 0;
        os::AppendUtf8(out, unit);
      }
    }
  }
  return out;
}

}  // namespace quarnel
