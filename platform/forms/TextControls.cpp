/*
 * Label and text-box properties live in a state struct, and the setters keep dependent values in
 * step with them: a caption drives the label's size, and new text limits the caret and fires
 * Change. Selections count code points while strings hold UTF-8 bytes, so CharCount and ByteOffset
 * convert between the two wherever text is measured or cut.
 */
#include "platform/forms/TextControls.h"

#include <algorithm>

#include "platform/forms/FormsInternal.h"

namespace forms {

// Continuation bytes have the form 10xxxxxx, so counting the other bytes counts code points.
int32_t CharCount(const std::string& utf8) {
  int32_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// An index past the end gives the byte size, so callers can use the result directly in substr. In
// "aéb" (4 bytes), index 2 gives offset 3 and index 3 gives 4.
size_t ByteOffset(const std::string& utf8, int32_t charIndex) {
  if (charIndex <= 0) return 0;
  int32_t n = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      if (n == charIndex) return i;
      ++n;
    }
  }
  return utf8.size();
}

std::string Label::Caption() { return S().Caption; }
void Label::SetCaption(const std::string& v) {
  LabelState& s = S();
  s.Caption = v;
  // With WordWrap on, the existing size stands.
  if (s.AutoSize && !s.WordWrap) {
    s.Width = TextWidthTwips(v, s.Font);
    s.Height = TextHeightTwips(v, s.Font);
  }
}
bool Label::AutoSize() { return S().AutoSize; }
void Label::SetAutoSize(bool v) {
  S().AutoSize = v;
  // Setting the same caption again runs the size calculation; turning AutoSize off leaves the last
  // size in place.
  if (v) SetCaption(state_.Caption);
}
int Label::Alignment() { return S().Alignment; }
void Label::SetAlignment(int v) { S().Alignment = v; }
int Label::BackStyle() { return S().BackStyle; }
void Label::SetBackStyle(int v) { S().BackStyle = v; }
bool Label::WordWrap() { return S().WordWrap; }
void Label::SetWordWrap(bool v) { S().WordWrap = v; }

TextBox::TextBox(Form* form, std::string name, Control* container) : ControlWith(form, std::move(name), container) {
  design_.BackColor = vbWindowBackground;
}

std::string TextBox::Text() { return S().Text; }
void TextBox::SetText(const std::string& v) {
  TextBoxState& s = S();
  // Equal text returns before the selection is touched, and Change stays silent.
  if (s.Text == v) return;
  s.Text = v;
  const int32_t n = CharCount(v);
  s.SelStart = std::min(s.SelStart, n);
  s.SelLength = 0;
  Fire("Change", Change);
}
bool TextBox::MultiLine() { return S().MultiLine; }
void TextBox::SetMultiLine(bool v) { S().MultiLine = v; }
int TextBox::ScrollBars() { return S().ScrollBars; }
void TextBox::SetScrollBars(int v) { S().ScrollBars = v; }
bool TextBox::Locked() { return S().Locked; }
void TextBox::SetLocked(bool v) { S().Locked = v; }
int TextBox::Alignment() { return S().Alignment; }
void TextBox::SetAlignment(int v) { S().Alignment = v; }
int32_t TextBox::SelStart() { return S().SelStart; }
void TextBox::SetSelStart(int32_t v) {
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, Kind());
  TextBoxState& s = S();
  s.SelStart = std::min(v, CharCount(s.Text));
  s.SelLength = 0;
}
int32_t TextBox::SelLength() { return S().SelLength; }
void TextBox::SetSelLength(int32_t v) {
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, Kind());
  TextBoxState& s = S();
  // SelStart is held within the text, so the remainder is not negative; a longer request selects
  // up to the end.
  s.SelLength = std::min(v, CharCount(s.Text) - s.SelStart);
}
std::string TextBox::SelText() {
  TextBoxState& s = S();
  const size_t a = ByteOffset(s.Text, s.SelStart), b = ByteOffset(s.Text, s.SelStart + s.SelLength);
  return s.Text.substr(a, b - a);
}
void TextBox::SetSelText(const std::string& v) {
  TextBoxState& s = S();
  const size_t a = ByteOffset(s.Text, s.SelStart), b = ByteOffset(s.Text, s.SelStart + s.SelLength);
  // Taken before SetText, which resets the selection. Replacing "bc" in "abcd" with "X" gives
  // "aXd" and caret 1 + 1 = 2.
  const int32_t caret = s.SelStart + CharCount(v);
  const std::string text = s.Text.substr(0, a) + v + s.Text.substr(b);
  SetText(text);
  // A Change handler may have shortened the text, so the caret is limited against what is there
  // now.
  state_.SelStart = std::min(caret, CharCount(state_.Text));
  state_.SelLength = 0;
}
int32_t TextBox::MaxLength() { return S().MaxLength; }
void TextBox::SetMaxLength(int32_t v) { S().MaxLength = v; }

}  // namespace forms
