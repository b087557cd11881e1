#pragma once
// Text files: written UTF-8 without a BOM with the caller's line ends; read
// with LF, CR LF or CR line ends, UTF-8 or (when not valid UTF-8) cp1252.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace os {

void WriteTextFile(const std::string& path, const std::string& text);  // exactly text, atomically
std::vector<std::string> ReadTextLines(const std::string& path);
// The first line of a regular file, read no further than its end: error
// 20003 for a pipe, a device or a folder (which would block the reader or
// feed it without end) and for a first line longer than maxBytes.
std::string ReadFirstLine(const std::string& path, size_t maxBytes = 64 * 1024);
std::string ReadFile(const std::string& path);  // bytes; error 20003 when it cannot be read

// cp1252 bytes to UTF-8; bytes undefined in cp1252 map to U+FFFD.
std::string Cp1252ToUtf8(const std::string& bytes);
bool IsValidUtf8(const std::string& bytes);
// Bytes as UTF-8 text, decided as for a text file: as they are when valid
// UTF-8, else read as cp1252 (a name in Latin-1 reads as it was meant).
std::string TextAsUtf8(const std::string& bytes);
// The length of the valid UTF-8 sequence of one code point at bytes[i]
// (1 to 4), or 0 when none starts there (no overlong forms, no surrogates).
size_t Utf8SequenceLength(const std::string& bytes, size_t i);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// Whether bytes are UTF-16 text: they begin with its byte-order mark, or
// (as R writes with fileEncoding = "UTF-16LE") with a character whose other
// byte is zero, which no UTF-8 or cp1252 text does. Gives the byte order
// and the length of the mark (0 or 2).
bool IsUtf16(const std::string& bytes, bool& bigEndian, size_t& markLength);
// UTF-16 units (after the mark) as UTF-8; false for an odd byte count or a
// surrogate without its pair, and `out` is then left empty.
bool Utf16ToUtf8(std::string_view units, bool bigEndian, std::string& out);

}  // namespace os
