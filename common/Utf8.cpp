/*
 * Walks UTF-8 text one character at a time. SequenceLength decides each step and returns at least
 * 1, so the loops end on malformed input too.
 */
#include "common/Utf8.h"

namespace quarnel::utf8 {

namespace {

// Length of the sequence that starts at text[i], 1 for an invalid start.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t n = 1;
  if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
  } else if (c >= 0xE0) {
    n = 3;
  } else if (c >= 0xC2 && c < 0xE0) {
    n = 2;
  }
  // Checked before the continuation bytes are read: a sequence cut short by the text's end counts
  // as single bytes.
  if (n == 1 || i + n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    // E2 82 AC is one character, while E2 82 41 falls apart into three.
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

}  // namespace

std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = SequenceLength(text, i);
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

std::size_t Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += SequenceLength(text, i)) ++count;
  return count;
}

std::size_t ByteOffset(std::string_view text, std::size_t index) {
  std::size_t i = 0;
  // An index past the end stops at the text's size, so Left then returns the whole text.
  for (std::size_t k = 0; k < index && i < text.size(); ++k) i += SequenceLength(text, i);
  return i;
}

std::string Left(std::string_view text, std::size_t n) { return std::string(text.substr(0, ByteOffset(text, n))); }

}  // namespace quarnel::utf8
