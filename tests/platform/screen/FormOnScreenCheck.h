#pragma once
// What a user meets on a form's window: the whole window, its frame
// included, on the screen's available area; and, control by control, a click
// at the centre of each visible, enabled control reaches that control; each
// caption fits its control; each control lies inside its container; no
// picture control is left blank; a rich-text box shows the text it holds.

#include <string>
#include <vector>

namespace forms {
class Form;
}
namespace screen {
class ScreenDriver;
}

namespace screentest {

// The problems found, each naming the form and the control.
std::vector<std::string> ProblemsOnScreen(screen::ScreenDriver& driver, forms::Form& form);

}  // namespace screentest
