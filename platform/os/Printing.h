#pragma once
// Printing: styled text laid out on US Letter pages into a PDF file.

#include <cstdint>
#include <string>
#include <vector>

namespace os {

struct TextRun {
  std::string text;  // UTF-8; TAB moves to the next tab stop
  std::string fontFamily = "Arial";
  double sizePoints = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int32_t rgb = 0;  // R + 256 G + 65536 B
};

enum class Alignment { Left, Centre, Right };

struct TextParagraph {
  std::vector<TextRun> runs;
  Alignment alignment = Alignment::Left;
  int32_t spaceBeforeTwips = 0;
  int32_t spaceAfterTwips = 0;
  int32_t leftIndentTwips = 0;
  int32_t rightIndentTwips = 0;
  int32_t firstIndentTwips = 0;
  int32_t lineSpacingTwips = 0;        // > 0 exact spacing; 0 automatic
  double lineSpacingMultiple = 0;      // > 0 multiple of the natural line height
  std::vector<int32_t> tabStopsTwips;  // empty: every 720 twips
};

struct TextDocument {
  std::vector<TextParagraph> paragraphs;
};

struct PrintSettings {
  std::string outputPath;
  int32_t leftMarginTwips = 1440;
  int32_t topMarginTwips = 1440;
  int32_t rightMarginTwips = 1440;
  int32_t bottomMarginTwips = 1440;
};

// Lays the document out in the printable box, breaks it into pages by whole
// lines and writes the PDF atomically. False when the file cannot be written.
bool PrintToPdf(const TextDocument& document, const PrintSettings& settings);

// The family a renderer uses for a font name the system sets.
std::string MapFontFamily(const std::string& name);

}  // namespace os
