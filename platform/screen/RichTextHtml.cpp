/*
 * Builds one HTML string front to back: a paragraph element for each paragraph and, inside it, a
 * span for each run, both with inline styles. Twips become pixels on the way, and alignments and
 * packed colours become their HTML spellings. Nothing is kept between calls, and a document
 * without paragraphs gives an empty body.
 */
#include "platform/screen/RichTextHtml.h"

#include "platform/screen/ScreenUnits.h"

namespace screen {

namespace {

// Red is the lowest byte and blue the third, so 0x112233 gives #332211; the top byte is ignored.
QString Colour(int32_t packed) {
  return QStringLiteral("#%1%2%3")
      .arg(packed & 0xFF, 2, 16, QChar('0'))
      .arg((packed >> 8) & 0xFF, 2, 16, QChar('0'))
      .arg((packed >> 16) & 0xFF, 2, 16, QChar('0'));
}

QString Align(os::Alignment a) {
  switch (a) {
    case os::Alignment::Centre:
      return QStringLiteral("center");
    case os::Alignment::Right:
      return QStringLiteral("right");
    default:
      return QStringLiteral("left");
  }
}

// Runs keep their tabs and blanks as typed.
QString RunText(const std::string& text) {
  // Escaping comes first; done after the tab step, it would escape the ampersand of the tab's own
  // entity.
  QString s = Q(text).toHtmlEscaped();
  s.replace(QChar('\t'), QStringLiteral("&#9;"));
  return s;
}

}  // namespace

QString Html(const forms::RichDocument& document) {
  QString html = QStringLiteral("<html><body style=\"white-space: pre-wrap;\">");
  for (const forms::RichParagraph& p : document.paragraphs) {
    html += QStringLiteral(
                "<p style=\"margin-top:%1px; margin-bottom:%2px; margin-left:%3px; margin-right:%4px; "
                "text-indent:%5px;\" align=\"%6\">")
                .arg(Px(p.spaceBeforeTwips))
                .arg(Px(p.spaceAfterTwips))
                .arg(Px(p.leftIndentTwips))
                .arg(Px(p.rightIndentTwips))
                .arg(Px(p.firstIndentTwips))
                .arg(Align(p.alignment));
    for (const forms::RichRun& r : p.runs) {
      QString style = QStringLiteral("font-family:'%1'; font-size:%2px; color:%3;")
                          .arg(FontFamily(r.fontName))
                          .arg(FontPixels(r.fontName, r.sizePoints))
                          .arg(Colour(r.color));
      if (r.bold) style += QStringLiteral(" font-weight:bold;");
      if (r.italic) style += QStringLiteral(" font-style:italic;");
      if (r.underline) style += QStringLiteral(" text-decoration:underline;");
      // One arg call fills both places in a single pass, so a "%2" typed in the text stays as
      // typed.
      html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, RunText(r.text));
    }
    html += QStringLiteral("</p>");
  }
  html += QStringLiteral("</body></html>");
  return html;
}

}  // namespace screen
