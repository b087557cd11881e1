#pragma once
// The text of a box that names a file or folder, taken by one rule in every
// dialog: where it points, and whether it can name anything at all.

#include <string>

namespace forms {
class TextBox;
}

namespace quarnel {

// The path a box's text names. A relative path is taken from the working
// folder, and so is a bare name: "Means.dbf" is the file Means.dbf there.
// ReturnDir takes a text without a separator for a folder ("Means.dbf/");
// every dialog splits the path this gives instead, so that no file name is
// taken for a folder. An absolute or empty text comes back as it is.
std::string TypedPath(const std::string& text);

// "" when the text can name a file or folder; otherwise why not, as a line
// of a list of problems: "the path 'nul\u0000evil.dbf' holds the control
// character U+0000 at character 4, which no file or folder name may hold".
std::string PathTextProblem(const std::string& text);

// False, after a message box that says why and with the focus on the box
// (where it can take it), when the box's text holds a control character.
bool TakesPathText(forms::TextBox& box);

}  // namespace quarnel
