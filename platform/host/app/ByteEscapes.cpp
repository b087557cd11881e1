/*
 * Converts between raw bytes and text that is valid UTF-8 throughout. Because a literal "%" is
 * escaped too, UnescapeBytes gives back exactly the bytes EscapeBytes was given.
 */
#include "platform/host/app/ByteEscapes.h"

#include "platform/os/TextFiles.h"

namespace host {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EscapeBytes(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    // Length 0 sends "%" down the path of an invalid byte; left alone, it would read back as the
    // start of an escape.
    const size_t n = bytes[i] == '%' ? 0 : os::Utf8SequenceLength(bytes, i);
    if (n > 0) {
      out.append(bytes, i, n);
      i += n;
      continue;
    }
    // Unsigned, so that the shift yields an index from 0 to 15: byte 0xE9 gives 14 and 9, written
    // "%E9".
    const auto byte = static_cast<unsigned char>(bytes[i++]);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

std::optional<std::string> UnescapeBytes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 rejects it.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace host
