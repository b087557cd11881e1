/*
 * Holds a box's content both as RTF and as plain text. Both setters update the pair together, and
 * fire Change only when the plain text differs, after the selection has been adjusted.
 */
#include "platform/forms/RichTextBox.h"

#include <algorithm>

#include "platform/forms/FormsInternal.h"
#include "platform/forms/TextControls.h"

namespace forms {

std::string RichTextBox::TextRTF() {
  RichTextBoxState& s = S();
  // An empty rtf means none has been made yet; it is built from the text on first use and kept.
  if (s.rtf.empty()) s.rtf = RichText::WrapPlainText(s.text);
  return s.rtf;
}

void RichTextBox::SetTextRTF(const std::string& v) {
  RichTextBoxState& s = S();
  std::string plain;
  if (RichText::LooksLikeRtf(v)) {
    plain = RichText::Parse(v).PlainText();
    s.rtf = v;
  } else {
    plain = v;
    s.rtf = RichText::WrapPlainText(v);
  }
  // The RTF is already stored here, so a change of formatting alone is kept without firing Change.
  if (plain == s.text) return;
  s.text = plain;
  s.SelStart = std::min(s.SelStart, CharCount(plain));
  s.SelLength = 0;
  Fire("Change", Change);
}

std::string RichTextBox::Text() { return S().text; }

void RichTextBox::SetText(const std::string& v) {
  RichTextBoxState& s = S();
  s.rtf = RichText::WrapPlainText(v);
  if (v == s.text) return;
  s.text = v;
  s.SelStart = std::min(s.SelStart, CharCount(v));
  s.SelLength = 0;
  Fire("Change", Change);
}

RichDocument RichTextBox::Document() {
  RichTextBoxState& s = S();
  // Builds from the plain text without filling in rtf.
  return s.rtf.empty() ? RichText::FromPlainText(s.text) : RichText::Parse(s.rtf);
}

int32_t RichTextBox::SelStart() { return S().SelStart; }
void RichTextBox::SetSelStart(int32_t v) {
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, Kind());
  RichTextBoxState& s = S();
  s.SelStart = std::min(v, CharCount(s.text));
  state_.SelLength = 0;
}
int32_t RichTextBox::SelLength() { return S().SelLength; }
void RichTextBox::SetSelLength(int32_t v) {
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, Kind());
  RichTextBoxState& s = S();
  // The selection ends with the text: a count of 10 with SelStart 7 cuts a length of 5 to 3.
  s.SelLength = std::min(v, CharCount(s.text) - s.SelStart);
}
bool RichTextBox::Locked() { return S().Locked; }
void RichTextBox::SetLocked(bool v) { S().Locked = v; }
bool RichTextBox::MultiLine() { return S().MultiLine; }
void RichTextBox::SetMultiLine(bool v) { S().MultiLine = v; }
int RichTextBox::ScrollBars() { return S().ScrollBars; }
void RichTextBox::SetScrollBars(int v) { S().ScrollBars = v; }

}  // namespace forms
