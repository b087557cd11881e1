// The RTF reader on arbitrary bytes, and the escaping every inserted value
// goes through: any text wrapped as RTF reads back as itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/forms/RichText.h"

namespace {

bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// CR LF, LF and CR each read back as CR LF.
std::string WithCrLf(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      out += "\r\n";
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const forms::RichDocument document = forms::RichText::Parse(text);
  (void)document.PlainText();
  (void)forms::ToTextDocument(document);
  if (IsValidUtf8(text)) {
    const std::string wrapped = "{\\rtf1 " + forms::RtfEscapeText(text) + "}";
    if (wrapped.size() <= 16u * 1024 * 1024 && forms::RichText::Parse(wrapped).PlainText() != WithCrLf(text))
      quarnel::fuzz::Fault("escaped text does not read back as itself");
  }
  return 0;
}
