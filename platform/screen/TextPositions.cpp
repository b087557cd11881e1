/*
 * Converts caret positions by walking the text from its start, counting a line feed as two form
 * characters and a surrogate pair as one. The caret functions pick the text box or combo box by
 * its run-time type; for other controls setting does nothing and reading gives 0.
 */
#include "platform/screen/TextPositions.h"

#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"

namespace screen {

// In "a", LF, "b" the editor's position 2 gives 1 + 2 = 3. A position past the end counts the
// whole text, and one inside a surrogate pair already counts the pair.
int32_t FormIndex(const QString& editorText, int position) {
  int32_t index = 0;
  for (int i = 0; i < position && i < editorText.size(); ++i) {
    const QChar ch = editorText.at(i);
    if (ch.isLowSurrogate()) continue;   // the pair counts once
    index += ch == QChar('\n') ? 2 : 1;  // LF on screen is CR LF in the form
  }
  return index;
}

// An index between CR and LF goes to the start of the next line: in "a", LF, "b" index 2 takes the
// count from 1 to 3 and returns position 2. An index past the end gives the text's length, and a
// result never splits a surrogate pair.
int EditorPosition(const QString& editorText, int32_t formIndex) {
  int32_t index = 0;
  int i = 0;
  while (i < editorText.size() && index < formIndex) {
    const QChar ch = editorText.at(i);
    index += ch == QChar('\n') ? 2 : 1;
    i += ch.isHighSurrogate() && i + 1 < editorText.size() ? 2 : 1;
  }
  return i;
}

void SetCaret(forms::Control& control, int32_t start, int32_t length) {
  if (auto* t = dynamic_cast<forms::TextBox*>(&control)) {
    t->SetSelStart(start);
    t->SetSelLength(length);
  } else if (auto* c = dynamic_cast<forms::ComboBox*>(&control)) {
    c->SetSelStart(start);
    c->SetSelLength(length);
  }
}

int32_t CaretStart(forms::Control& control) {
  if (auto* t = dynamic_cast<forms::TextBox*>(&control)) return t->SelStart();
  if (auto* c = dynamic_cast<forms::ComboBox*>(&control)) return c->SelStart();
  return 0;
}

int32_t CaretLength(forms::Control& control) {
  if (auto* t = dynamic_cast<forms::TextBox*>(&control)) return t->SelLength();
  if (auto* c = dynamic_cast<forms::ComboBox*>(&control)) return c->SelLength();
  return 0;
}

}  // namespace screen
