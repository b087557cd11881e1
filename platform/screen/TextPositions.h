#pragma once
// Caret positions between a form's texts (characters of a CR LF text) and
// Qt's editors (UTF-16 units of an LF text).

#include <QString>
#include <cstdint>

namespace forms {
class Control;
}

namespace screen {

// The form's character index of a position in the editor's text.
int32_t FormIndex(const QString& editorText, int position);
// The editor's position of a form's character index.
int EditorPosition(const QString& editorText, int32_t formIndex);

// SelStart and SelLength of a text box or combo box (nothing for other kinds).
void SetCaret(forms::Control& control, int32_t start, int32_t length);
int32_t CaretStart(forms::Control& control);
int32_t CaretLength(forms::Control& control);

}  // namespace screen
