#pragma once
// The clipboard: an in-process store of plain text and RTF, handed to the X11
// CLIPBOARD selection through xclip when a display is present.

#include <string>

namespace os {

class Clipboard {
 public:
  static void Clear();
  static void SetText(const std::string& utf8);
  static void SetRtf(const std::string& rtf);
  static std::string GetText();
  static std::string GetRtf();
  static bool HasText();
  static bool HasRtf();
};

}  // namespace os
