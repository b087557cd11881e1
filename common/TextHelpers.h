#pragma once
// Small text and number helpers shared by the library and the tools.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// The line end of every text the library shows or writes: messages,
// reports, rich text and tables.
inline constexpr const char* kCrLf = "\r\n";

// Every character that is not a letter a-z (either case), a digit or "_"
// becomes "_"; ".", "\" and the blank stay unless their flag is set. With
// prefixZ a result that does not begin with a letter gets "z" in front. An
// empty text gives "z". The number of characters never changes.
std::string ReplaceBadChars(std::string_view text, bool noDot, bool noBackslash, bool noBlank, bool prefixZ);

// value in binary digits, most significant first, padded with "0" on the left
// to at least minimumLength characters (never cut). 0 gives "0"; a negative
// value is an error (reported, "").
std::string ConvertLongBinary(int32_t value, int32_t minimumLength);

// Removes trailing characters found in trailingSet, then leading characters
// found in leadingSet (ASCII letters compared without regard to case). text
// receives the result, which is also returned.
std::string BasicTrimAvenue(std::string& text, std::string_view leadingSet, std::string_view trailingSet);

// The whole part grouped by three with ","; a fraction after the first "."
// is kept as it is; a lone sign never gets a "," after it.
std::string InsertCommas(std::string_view value);
template <std::integral T>
std::string InsertCommas(T value) {
  return InsertCommas(std::to_string(value));
}

// Splits text at separator with the quoting and trimming rules of the
// library's parser: blanks around each part are dropped, a pair of "'"
// groups what lies between, the last character is never a separator. A text
// without anything but separators and blanks leaves parts untouched.
void ParseString(std::string_view text, std::vector<std::string>& parts, char separator);

// The text after / before the first occurrence of search; "" when absent.
std::string After(std::string_view text, std::string_view search);
std::string Before(std::string_view text, std::string_view search);

// Removes every occurrence of search, or, with a replacement, overwrites each
// occurrence with it in place (the length of the text never changes).
std::string Subst(std::string_view text, std::string_view search);
std::string Subst(std::string_view text, std::string_view search, std::string_view replacement);

// Whether text ends with suffix, ASCII letters compared without regard to case.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);
// Whether the texts are equal / text holds part, ASCII letters compared
// without regard to case (an empty part is in every text).
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

// degrees / 180 * 3.14159265358979
double AsRadians(double degrees);

}  // namespace quarnel
