/*
 * Recognises class identifiers by shape and brings them to one spelling, so that comparing
 * identifiers becomes plain string equality.
 */
#include "platform/host/Arrays.h"

#include <cctype>

namespace host {

namespace {

// Braces come off only as a pair; a single one stays and makes the shape check fail.
std::string StripBraces(const std::string& text) {
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') return text.substr(1, text.size() - 2);
  return text;
}

bool IsBareClassIdentifier(const std::string& s) {
  // 8-4-4-4-12 hex digits.
  static const size_t groups[] = {8, 4, 4, 4, 12};
  size_t pos = 0;
  for (size_t g = 0; g < 5; ++g) {
    for (size_t i = 0; i < groups[g]; ++i, ++pos)
      if (pos >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[pos]))) return false;
    if (g < 4) {
      if (pos >= s.size() || s[pos] != '-') return false;
      ++pos;
    }
  }
  // Trailing characters after the last group disqualify the text.
  return pos == s.size();
}

std::string AsciiUpper(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

bool IsClassIdentifier(const std::string& text) { return IsBareClassIdentifier(StripBraces(text)); }

std::string NormalizeIdentifier(const std::string& text) {
  std::string bare = StripBraces(text);
  if (!IsBareClassIdentifier(bare)) return text;
  return "{" + AsciiUpper(bare) + "}";
}

bool SameIdentifier(const std::string& a, const std::string& b) {
  // NormalizeIdentifier returns program identifiers as they were, so the outer upper-casing is
  // what makes those case-insensitive.
  return AsciiUpper(NormalizeIdentifier(a)) == AsciiUpper(NormalizeIdentifier(b));
}

}  // namespace host
