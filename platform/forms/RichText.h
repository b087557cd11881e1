#pragma once
// The rich-text model: a small reader for the RTF the system writes, and the
// escaping every inserted value goes through.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Printing.h"

namespace forms {

struct RichRun {
  std::string text;  // UTF-8; TAB for \tab
  std::string fontName = "Arial";
  double sizePoints = 8.5;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int32_t color = 0;  // R + 256 G + 65536 B
};

struct RichParagraph {
  std::vector<RichRun> runs;
  os::Alignment alignment = os::Alignment::Left;
  int32_t spaceBeforeTwips = 0;
  int32_t spaceAfterTwips = 0;
  int32_t leftIndentTwips = 0;
  int32_t rightIndentTwips = 0;
  int32_t firstIndentTwips = 0;
  int32_t lineSpacingTwips = 0;      // \sl (absolute value), 0 automatic
  bool lineSpacingMultiple = false;  // \slmult1: \sl is in 240ths of a line
  std::vector<int32_t> tabStopsTwips;
  bool endsWithLine = false;  // internal: paragraph was closed by \line (soft break)
};

struct RichDocument {
  std::vector<RichParagraph> paragraphs;
  // \par and \line become CR LF, \tab TAB; nothing is trimmed.
  std::string PlainText() const;
};

class RichText {
 public:
  // Text beginning with "{\rtf" is read as RTF; anything else, nesting deeper
  // than 256 groups or input above 16 MiB is taken as plain text.
  static RichDocument Parse(std::string_view text);
  static RichDocument FromPlainText(std::string_view text);
  static bool LooksLikeRtf(std::string_view text);
  // The RTF a rich-text box hands out for plain text it was given.
  static std::string WrapPlainText(std::string_view text);
};

// "\" "{" "}" escaped, code points >= U+0080 as \uN? (signed UTF-16 units).
std::string RtfEscape(std::string_view utf8);
// RtfEscape, then CR LF, LF, CR -> "\par " and TAB -> "\tab ".
std::string RtfEscapeText(std::string_view utf8);

// The printer's document for a rich document.
os::TextDocument ToTextDocument(const RichDocument& doc);

}  // namespace forms
