#pragma once
// Text whose bytes are not all UTF-8 (a file name in Latin-1) in a JSON map
// document, which holds only UTF-8: every byte that is not part of a valid
// UTF-8 sequence, and every "%", is written as "%XX" (two upper-case hex
// digits), and the value is marked as escaped. Text that is valid UTF-8 is
// written as it is, unmarked.

#include <optional>
#include <string>

namespace host {

std::string EscapeBytes(const std::string& bytes);
// The bytes back; nullopt when a "%" is not followed by two hex digits.
std::optional<std::string> UnescapeBytes(const std::string& text);

}  // namespace host
