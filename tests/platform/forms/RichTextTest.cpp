/*
 * Checks the RTF reader and the escaping functions that prepare values for insertion into RTF.
 * Parse turns source text into paragraphs of formatted runs, and PlainText flattens those to UTF-8
 * with CR LF between paragraphs. The tests go from a realistic report through small single-feature
 * inputs to malformed and oversized ones. The last test closes the circle by wrapping a value full
 * of RTF syntax and reading it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/forms/RichText.h"

namespace {

// The shape of the reports the system writes: a font and colour table, a
// centred bold title, tab-separated rows, escaped values.
const char* const kReport =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fmodern\\fprq1\\fcharset0 Courier New;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
    "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\qc\\cf2\\b\\f0\\fs28 TPI Report\\b0\\par\r\n"
    "\\pard\\tx2880\\cf0\\fs17 Input:\\tab C:\\\\data\\\\dem \\{v2\\}\\par\r\n"
    "Caf\\'e9 \\u8364? 5\\par\r\n"
    "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}\\par\r\n"
    "{\\f1\\cf1\\i Mean\\i0 } 1.5\\line next\\par\r\n"
    "{\\pict\\wmetafile8 0a0b0c}\\unknownword42 end}";

TEST(RichText, ReadsTheReportShapes) {
  const forms::RichDocument doc = forms::RichText::Parse(kReport);
  EXPECT_EQ(
      doc.PlainText(),
      "TPI Report\r\nInput:\tC:\\data\\dem {v2}\r\nCaf\xc3\xa9 \xe2\x82\xac 5\r\nlink\r\nMean 1.5\r\nnext\r\nend");
  // Five \par and one \line cut the report into seven pieces, so \line starts a new paragraph here
  // just as \par does.
  ASSERT_GE(doc.paragraphs.size(), 7u);
  const forms::RichParagraph& title = doc.paragraphs[0];
  EXPECT_EQ(title.alignment, os::Alignment::Centre);
  ASSERT_EQ(title.runs.size(), 1u);
  EXPECT_TRUE(title.runs[0].bold);
  // \fs counts half-points: \fs28 is 14 pt, and \fs17 further down is 8.5 pt.
  EXPECT_EQ(title.runs[0].sizePoints, 14);
  EXPECT_EQ(title.runs[0].fontName, "Arial");
  // Colours hold red in the low byte and blue in the third. \cf2 picks the second entry after the
  // table's empty first one, blue 128, hence 128 * 65536; \cf1 is pure red, 255.
  EXPECT_EQ(title.runs[0].color, 128 * 65536);
  const forms::RichParagraph& input = doc.paragraphs[1];
  // \pard must drop the title's centring, or it would carry over to this paragraph.
  EXPECT_EQ(input.alignment, os::Alignment::Left);
  EXPECT_EQ(input.tabStopsTwips, std::vector<int32_t>{2880});
  EXPECT_FALSE(input.runs[0].bold);
  EXPECT_EQ(input.runs[0].sizePoints, 8.5);
  const forms::RichParagraph& mean = doc.paragraphs[4];
  ASSERT_EQ(mean.runs.size(), 2u);
  EXPECT_EQ(mean.runs[0].text, "Mean");
  EXPECT_EQ(mean.runs[0].fontName, "Courier New");
  EXPECT_TRUE(mean.runs[0].italic);
  EXPECT_EQ(mean.runs[0].color, 255);
  // The space after \i0 only ends the control word, while the one after the closing brace is text.
  // Closing the group also brings back Arial.
  EXPECT_EQ(mean.runs[1].text, " 1.5");
  EXPECT_EQ(mean.runs[1].fontName, "Arial");
}

TEST(RichText, PlainTextCases) {
  struct Case {
    std::string in;
    std::string plain;
  } cases[] = {
      {"plain text, not rtf\r\nline 2", "plain text, not rtf\r\nline 2"},
      {"{\\rtf1 a\\par b\\par}", "a\r\nb\r\n"},
      {"{\\rtf1 \\u-10179?\\u-8704?}", "\xf0\x9f\x98\x80"},  // a surrogate pair
      {"{\\rtf1\\uc0 \\u233\\'e9}", "\xc3\xa9\xc3\xa9"},
      {"{\\rtf1 a\\~b\\-c}",
       "a\xc2\xa0"
       "bc"},
      {"{\\rtf1 {\\*\\unknown skipped {nested}}kept}", "kept"},
      {"{\\rtf1 {\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}x}", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(forms::RichText::Parse(c.in).PlainText(), c.plain) << c.in;
}

// Input nested 100,000 groups deep or 17 MB long is handed back as its own source text instead of
// being interpreted. The other cases are still read as RTF, with broken or out-of-range control
// words.
TEST(RichText, HostileInputNeverCrashes) {
  std::string deep = "{\\rtf1 ";
  for (int i = 0; i < 100000; ++i) deep += "{";
  deep += "x";
  std::string big = "{\\rtf1 " + std::string(17u * 1024 * 1024, 'a') + "}";
  struct Case {
    std::string in;
    bool shownAsPlain;
  } cases[] = {
      {deep, true},
      {big, true},
      {"{\\rtf1 unbalanced}}}} text", false},
      {"{\\rtf1 {{{ open", false},
      {"{\\rtf1 \\fs99999999999999999999 \\cf999999999 \\f-5 \\uc99999999 \\u99999999999 x}", false},
      {"{\\rtf1 \\u-99999999999?\\'zz\\'4", false},
      {"{\\rtf1 trailing \\", false},
      {"{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz123 x}", false},
      {std::string("{\\rtf1 \xff\xfe\x80 \\'81}"), false},
  };
  for (const Case& c : cases) {
    const forms::RichDocument doc = forms::RichText::Parse(c.in);
    const std::string plain = doc.PlainText();
    if (c.shownAsPlain) {
      EXPECT_EQ(plain, c.in);
    }
    // Text may outgrow its source, since one code-page byte can need several bytes in UTF-8, but
    // it has to stay within a fixed multiple.
    EXPECT_LE(plain.size(), c.in.size() * 4);
  }
  // Surplus closing braces are dropped and the text after them is kept.
  EXPECT_EQ(forms::RichText::Parse("{\\rtf1 unbalanced}}}} text").PlainText(), "unbalanced text");
}

// The two functions differ only in line breaks and tabs: RtfEscape leaves them alone,
// RtfEscapeText writes \par and \tab, with CR LF giving one \par, not two. Code units above 32767
// come out negative, so U+FFFD, 65533, becomes -3.
TEST(RtfEscape, EscapesEveryInsertedValue) {
  struct Case {
    std::string in;
    std::string value;
    std::string text;
  } cases[] = {
      {"C:\\data\\{x}", "C:\\\\data\\\\\\{x\\}", "C:\\\\data\\\\\\{x\\}"},
      {"plain ASCII", "plain ASCII", "plain ASCII"},
      {"caf\xc3\xa9", "caf\\u233?", "caf\\u233?"},
      {"\xe2\x82\xac", "\\u8364?", "\\u8364?"},
      {"\xef\xbf\xbd", "\\u-3?", "\\u-3?"},
      {"\xf0\x9f\x98\x80", "\\u-10179?\\u-8704?", "\\u-10179?\\u-8704?"},
      {"a\r\nb\nc\rd\te", "a\r\nb\nc\rd\te", "a\\par b\\par c\\par d\\tab e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forms::RtfEscape(c.in), c.value) << c.in;
    EXPECT_EQ(forms::RtfEscapeText(c.in), c.text) << c.in;
  }
  // Whatever a value holds, it comes back out of the reader unchanged.
  const std::string hostile = "}{\\par \\b evil{\\rtf1 caf\xc3\xa9 \xf0\x9f\x98\x80\tx\r\ny";
  EXPECT_EQ(forms::RichText::Parse(forms::RichText::WrapPlainText(hostile)).PlainText(), hostile);
}

}  // namespace
