#include "platform/os/ControlCharacters.h"

#include <cstdint>
#include <cstdio>

namespace os {

namespace {

// The length of the character at `at` (1 for a byte that starts no valid
// sequence) and, for a control character, its code point (else -1).
struct Character {
  size_t size = 1;
  int32_t control = -1;
};

Character At(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x20 || lead == 0x7F) return {1, lead};
  if (lead < 0x80) return {};
  size_t size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
  if (size == 0 || at + size > text.size()) return {};
  for (size_t k = 1; k < size; ++k)
    if ((byte(at + k) & 0xC0) != 0x80) return {};
  // U+0080..U+009F are C2 80..C2 9F.
  if (lead == 0xC2 && byte(at + 1) <= 0x9F) return {2, byte(at + 1)};
  return {size, -1};
}

std::string CodeText(int32_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

std::string ControlCharacterIn(std::string_view text) {
  size_t character = 1;
  for (size_t at = 0; at < text.size(); ++character) {
    const Character c = At(text, at);
    if (c.control >= 0)
      return "the control character U+" + CodeText(c.control) + " at character " + std::to_string(character);
    at += c.size;
  }
  return "";
}

std::string WithControlCharactersEscaped(std::string_view text) {
  std::string shown;
  for (size_t at = 0; at < text.size();) {
    const Character c = At(text, at);
    if (c.control >= 0)
      shown += "\\u" + CodeText(c.control);
    else
      shown.append(text.substr(at, c.size));
    at += c.size;
  }
  return shown;
}

}  // namespace os
