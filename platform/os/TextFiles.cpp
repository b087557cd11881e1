/*
 * Reads text files as UTF-8 and supplies the conversions that this needs. Bytes that form valid
 * UTF-8 are kept as they are; otherwise the whole text is taken as cp1252, a conversion that
 * cannot fail because undefined bytes become U+FFFD. Utf8SequenceLength is the strict check
 * beneath this choice, and AppendUtf8 is the encoder shared by the cp1252 and UTF-16 paths. The
 * file readers do not look for UTF-16: a caller uses IsUtf16 and then Utf16ToUtf8 on the bytes
 * itself.
 */
#include "platform/os/TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/os/Error.h"
#include "platform/os/Files.h"

namespace os {
namespace {

// cp1252 0x80..0x9F; 0 marks the five undefined bytes.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Encodes one code point in one to four bytes: U+20AC takes the three-byte branch and gives E2 82
// AC. Surrogates and values above 0x10FFFF are not checked here, so the caller must keep them out.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1252ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0xA0) {
      const char16_t cp = kCp1252High[c - 0x80];
      AppendUtf8(out, cp ? cp : 0xFFFD);
    } else {
      // From 0xA0 up, cp1252 and Unicode share their numbers: byte 0xE9 is U+00E9 and becomes C3
      // A9.
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Returns the length of the sequence starting at i, or 0 when it is malformed, cut short or i is
// past the end. Here n counts the continuation bytes, so the result is n + 1.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
  if (i >= s.size()) return 0;
  const unsigned char c = s[i];
  if (c < 0x80) return 1;
  int n = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    n = 1, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3, cp = c & 0x07;
  } else {
    return 0;
  }
  for (int k = 1; k <= n; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char d = s[i + k];
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Rejects characters written longer than needed, values beyond Unicode and surrogates. C0 AF,
  // for example, decodes to 0x2F, which fits in one byte, so it is refused.
  if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return static_cast<size_t>(n) + 1;
}

bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Goes by the byte order mark, or else by the first two bytes alone. When the result is false,
// bigEndian keeps whatever value the caller gave it.
bool IsUtf16(const std::string& bytes, bool& bigEndian, size_t& markLength) {
  markLength = 0;
  if (bytes.size() < 2) return false;
  const unsigned char first = bytes[0], second = bytes[1];
  if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
    bigEndian = first == 0xFE;
    markLength = 2;
    return true;
  }
  // Without a mark, exactly one zero byte in the first pair suggests an ASCII or Latin-1
  // character: 41 00 is little-endian, 00 41 big-endian. Text that starts with a character above
  // U+00FF is usually not recognised this way.
  if ((first == 0) == (second == 0)) return false;
  bigEndian = first == 0;
  return true;
}

// Expects the units without their byte order mark, which would otherwise be converted as a
// character; IsUtf16 reports its length. On failure out is left empty.
bool Utf16ToUtf8(std::string_view units, bool bigEndian, std::string& out) {
  out.clear();
  if (units.size() % 2 != 0) return false;
  out.reserve(units.size());
  auto unit = [&](size_t i) -> char32_t {
    const unsigned char a = units[i], b = units[i + 1];
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  for (size_t i = 0; i < units.size(); i += 2) {
    char32_t cp = unit(i);
    // i + 3 must lie inside the text so that the whole second unit can be read.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < units.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // The extra step over the low half follows.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A joined pair is at least 0x10000, so what is caught here is a surrogate without its
    // partner.
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      out.clear();
      return false;
    }
    AppendUtf8(out, cp);
  }
  return true;
}

std::string TextAsUtf8(const std::string& bytes) { return IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes); }

void WriteTextFile(const std::string& path, const std::string& text) { WriteFileAtomic(path, text); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // On Linux a folder can open as a stream and fail only when read, so it is ruled out separately.
  if (!in || IsDirectory(path))
    throw Error(err::CannotOpen, "Quarnel.Platform.Files", "Cannot open '" + path + "' as text file");
  // Straight into one string sized from the file: a stream buffer copy
  // would move a large file (an R table) several times over.
  std::string text;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // The size only saves reallocations; the loop below reads to the end whatever it was.
  if (size > 0) text.reserve(static_cast<size_t>(size));
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<size_t>(in.gcount()));
  return text;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  std::string text = ReadFile(path);
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (!IsValidUtf8(text)) text = Cp1252ToUtf8(text);
  std::vector<std::string> lines;
  size_t start = 0;
  // CR, LF and CR LF each end a line, and empty lines are kept: "a\r\n\r\nb" gives "a", "" and
  // "b". A break at the very end adds no further empty line.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text, start, i - start);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text, start);
  return lines;
}

// Reads in blocks until a line break, the end of the file or more than maxBytes; an empty file
// gives an empty string. The encoding is judged from this line alone, whereas ReadTextLines judges
// the whole file.
std::string ReadFirstLine(const std::string& path, size_t maxBytes) {
  const char* const source = "Quarnel.Platform.Files";
  // Opened without waiting for a writer, so that a pipe is refused rather
  // than waited on; only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Error(err::CannotOpen, source, "Cannot open '" + path + "' as text file: " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string kind = S_ISDIR(st.st_mode) ? std::string("a folder") : NonFileKind(path);
    ::close(fd);
    throw Error(err::CannotOpen, source,
                "Cannot open '" + path + "' as text file: it is " + (kind.empty() ? "not a regular file" : kind));
  }
  std::string text;
  char block[4096];
  size_t end = std::string::npos;
  while (end == std::string::npos && text.size() <= maxBytes) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      throw Error(err::CannotOpen, source, "Cannot read '" + path + "': " + std::strerror(code));
    }
    if (n == 0) break;
    // Earlier blocks held no break, so the search starts at the new bytes.
    const size_t from = text.size();
    text.append(block, static_cast<size_t>(n));
    end = text.find_first_of("\r\n", from);
  }
  ::close(fd);
  if (end != std::string::npos) text.resize(end);
  // Checked after the cut, so a short line passes even though its block ran past the limit. A line
  // of exactly maxBytes is accepted, and a byte order mark still counts here.
  if (text.size() > maxBytes)
    throw Error(err::CannotOpen, source,
                "Cannot read '" + path + "': its first line is longer than " + std::to_string(maxBytes) + " bytes");
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (!IsValidUtf8(text)) text = Cp1252ToUtf8(text);
  return text;
}

}  // namespace os
