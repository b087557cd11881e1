/*
 * Cleans, trims, splits and searches short texts and formats numbers. Letter case is folded for
 * ASCII only, byte by byte, so no result depends on the locale and folding never alters the bytes
 * of a longer UTF-8 character. ParseString uses Subst to recognise an input without content, and
 * Subst in turn cuts with Before and After. The public functions that return a text catch an
 * exception, pass it to HandleProcedureError and then give an empty text; ParseString and the
 * comparisons have no such handler.
 */
#include "common/TextHelpers.h"

#include <algorithm>

#include "common/ErrorHandling.h"
#include "common/ModuleNames.h"
#include "common/Utf8.h"
#include "platform/os/Error.h"

namespace quarnel {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Both sides are folded, so a set of "x" also matches "X"; characters other than ASCII letters
// must match exactly.
bool InSetIgnoringCase(char c, std::string_view set) {
  for (char s : set) {
    if (LowerAscii(s) == LowerAscii(c)) return true;
  }
  return false;
}

// Blanks only, as the library's trimming has always done (tabs stay).
std::string TrimBlankEnds(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

std::string ReplaceBadChars(std::string_view text, bool noDot, bool noBackslash, bool noBlank, bool prefixZ) {
  try {
    if (text.empty()) return "z";
    std::string allowed = "abcdefghijklmnopqrstuvwxyz0123456789_";
    if (!noDot) allowed += '.';
    if (!noBackslash) allowed += '\\';
    if (!noBlank) allowed += ' ';
    std::string out;
    for (const std::string& ch : utf8::Characters(text)) {
      // A character of several bytes is never allowed, and it becomes one "_" however many bytes
      // it had.
      const bool ok = ch.size() == 1 && allowed.find(LowerAscii(ch[0])) != std::string::npos;
      out += ok ? ch : "_";
    }
    // Tested after the replacement, so a leading digit, "_" or replaced character counts as no
    // letter: "9a" gives "z9a". The result is then one character longer than the text.
    if (prefixZ && !IsAsciiLetter(out[0])) out.insert(out.begin(), 'z');
    return out;
  } catch (...) {
    HandleProcedureError(true, "ReplaceBadChars", kGeneralOperationsModule);
    return "";
  }
}

std::string ConvertLongBinary(int32_t value, int32_t minimumLength) {
  try {
    if (value < 0) RaiseError(os::err::InvalidArgument, os::StandardDescription(os::err::InvalidArgument));
    std::string digits;
    // The body runs once even for 0, which is what gives "0". Each remainder goes in front: 6
    // yields 0, 1, 1 and so "110", padded to "00110" for a minimum length of 5.
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + (value % 2)));
      value /= 2;
    } while (value > 0);
    while (static_cast<int64_t>(digits.size()) < minimumLength) digits.insert(digits.begin(), '0');
    return digits;
  } catch (...) {
    HandleProcedureError(true, "ConvertLongBinary", kGeneralOperationsModule);
    return "";
  }
}

// The caller's text is changed in place. The trailing end goes first, so a text made up only of
// trailingSet characters is already empty when leadingSet is applied.
std::string BasicTrimAvenue(std::string& text, std::string_view leadingSet, std::string_view trailingSet) {
  try {
    while (!text.empty() && InSetIgnoringCase(text.back(), trailingSet)) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && InSetIgnoringCase(text[start], leadingSet)) ++start;
    text.erase(0, start);
    return text;
  } catch (...) {
    HandleProcedureError(true, "BasicTrimAvenue", kAmlFuncModule);
    return "";
  }
}

std::string InsertCommas(std::string_view value) {
  try {
    std::string whole(value);
    std::string fraction;
    bool hasFraction = false;
    if (const auto dot = value.find('.'); dot != std::string_view::npos) {
      whole = std::string(value.substr(0, dot));
      fraction = std::string(value.substr(dot + 1));
      // Remembered apart from the fraction, so that "1234." keeps its final point and gives
      // "1,234.".
      hasFraction = true;
    }
    std::string out;
    if (whole.size() <= 3) {
      out = whole;
    } else {
      // Groups of three from the right; the leftmost may be shorter.
      const std::size_t head = whole.size() % 3 == 0 ? 3 : whole.size() % 3;
      out = whole.substr(0, head);
      for (std::size_t i = head; i < whole.size(); i += 3) {
        // A sign counts as a character when the groups are measured, so it can stand alone in the
        // first one: "-123456" has a head of "-", then takes "123" without a comma and "456" with
        // one, giving "-123,456".
        const bool signOnly = out == "-" || out == "+";
        if (!signOnly) out += ',';
        out += whole.substr(i, 3);
      }
    }
    if (hasFraction) out += "." + fraction;
    return out;
  } catch (...) {
    HandleProcedureError(true, "InsertCommas", kAmlFuncModule);
    return "";
  }
}

// Works on a copy in which consumed text is overwritten with blanks instead of erased. Positions
// therefore stay valid, and each slice from the start of the copy trims down to the current part
// alone.
void ParseString(std::string_view text, std::vector<std::string>& parts, char separator) {
  // Positions below follow the parser's 1-based description: s[i - 1] is the
  // character at position i.
  const std::string sepText(1, separator);
  // Without its separators the text is blank, so there is nothing to split and the caller's parts
  // keep their old content.
  if (TrimBlankEnds(Subst(text, sepText)).empty()) return;
  parts.assign(1, std::string());
  std::string s(text);
  std::size_t k = 0;
  std::size_t quoteOpen = 0;                    // position of the open quote, 0 when none
  for (std::size_t i = 1; i < s.size(); ++i) {  // the last character is never examined
    const char c = s[i - 1];
    bool closed = false;
    std::size_t opening = 0;
    if (c == '\'') {
      if (quoteOpen != 0) {
        opening = quoteOpen;
        quoteOpen = 0;
        closed = true;
      } else {
        // While a quote is open, separators are ordinary text: "'a,b',c" splits into "a,b" and
        // "c".
        quoteOpen = i;
      }
    }
    if (closed) {
      // Both quotes become blanks, so the trimming of the part removes them as well.
      s[opening - 1] = ' ';
      s[i - 1] = ' ';
      parts[k] = TrimBlankEnds(std::string_view(s).substr(opening - 1, i - opening));
    } else if (quoteOpen == 0 && c == separator) {
      // The slice includes the separator itself; the last loop takes it off again.
      parts[k] = TrimBlankEnds(std::string_view(s).substr(0, i));
      // Only a blank separator can leave the slice empty. Runs of blanks therefore count as one
      // separator, while "a,,b" split at "," keeps its empty middle part.
      if (!parts[k].empty()) {
        for (std::size_t p = 0; p < i; ++p) s[p] = ' ';
        parts.emplace_back();
        ++k;
      }
    }
  }
  // What follows the last separator found is the final part. In "a," the last character is not
  // examined, so this is "a," and the loop below makes it "a", with no empty part after it.
  parts[k] = TrimBlankEnds(s);
  for (std::string& part : parts) {
    if (!part.empty() && part.back() == separator) {
      part.back() = ' ';
      part = TrimBlankEnds(part);
    }
  }
}

std::string After(std::string_view text, std::string_view search) {
  try {
    const auto p = text.find(search);
    // An empty search would be found at position 0, so it is ruled out explicitly and counts as
    // absent.
    if (p == std::string_view::npos || search.empty()) return "";
    return std::string(text.substr(p + search.size()));
  } catch (...) {
    HandleProcedureError(true, "After", kAmlFuncModule);
    return "";
  }
}

std::string Before(std::string_view text, std::string_view search) {
  try {
    const auto p = text.find(search);
    if (p == std::string_view::npos || search.empty()) return "";
    return std::string(text.substr(0, p));
  } catch (...) {
    HandleProcedureError(true, "Before", kAmlFuncModule);
    return "";
  }
}

std::string Subst(std::string_view text, std::string_view search) {
  try {
    std::string out(text);
    if (search.empty()) return out;
    std::size_t from = 0;
    for (auto p = out.find(search, from); p != std::string::npos; p = out.find(search, from)) {
      // The first occurrence in the whole text goes, and the search goes on
      // from where this one was found.
      const std::string before = Before(out, search);
      const std::string after = After(out, search);
      out = before + after;
      // Text before this position is not searched again, so a match formed by joining the two
      // halves can stay: removing "ab" from "aabb" leaves "ab".
      from = p;
    }
    return out;
  } catch (...) {
    HandleProcedureError(true, "Subst", kAmlFuncModule);
    return "";
  }
}

// An empty replacement leaves the text as it is; removal is the job of the overload without one.
std::string Subst(std::string_view text, std::string_view search, std::string_view replacement) {
  try {
    std::string out(text);
    if (search.empty() || replacement.empty()) return out;
    std::size_t from = 0;
    for (auto p = out.find(search, from); p != std::string::npos; p = out.find(search, from)) {
      // The overwriting covers as many characters as the replacement has, not as many as search
      // has, and is cut at the end of the text: "b" replaced by "XY" turns "abcab" into "aXYaX".
      const std::size_t fit = std::min(replacement.size(), out.size() - p);
      out.replace(p, fit, replacement.substr(0, fit));
      from = p + replacement.size();
    }
    return out;
  } catch (...) {
    HandleProcedureError(true, "Subst", kAmlFuncModule);
    return "";
  }
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::string_view end = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (LowerAscii(end[i]) != LowerAscii(suffix[i])) return false;
  }
  return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && EndsWithIgnoringCase(a, b);
}

// Tries each beginning of the text that is long enough and asks whether it ends with part.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t at = 0; at + part.size() <= text.size(); ++at)
    if (EndsWithIgnoringCase(text.substr(0, at + part.size()), part)) return true;
  return false;
}

double AsRadians(double degrees) { return degrees / 180.0 * 3.14159265358979; }

}  // namespace quarnel
