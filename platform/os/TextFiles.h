#pragma once
// Text files: written UTF-8 without a BOM with the caller's line ends; read
// with LF, CR LF or CR line ends, UTF-8 or (when not valid UTF-8) cp1252.

#include <string>
#include <vector>

namespace os {

void WriteTextFile(const std::string& path, const std::string& text);  // exactly text, atomically
std::vector<std::string> ReadTextLines(const std::string& path);
std::string ReadFirstLine(const std::string& path);
std::string ReadFile(const std::string& path);  // bytes; error 20003 when it cannot be read

// cp1252 bytes to UTF-8; bytes undefined in cp1252 map to U+FFFD.
std::string Cp1252ToUtf8(const std::string& bytes);
bool IsValidUtf8(const std::string& bytes);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace os
