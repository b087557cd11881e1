#pragma once
// What a script can do with each control of a shown form: its kind, the
// actions that reach it, its current value and list items, and whether it
// is hidden or disabled (with the dialog's reason when it gives one).

#include <string>
#include <vector>

namespace forms {
class Form;
}

namespace app {

struct ControlDescription {
  std::string name;
  std::string kind;     // "text box", "drop-down list", "button", ...
  std::string actions;  // "set, type", "pick", "press", ...
  std::string value;    // the text, the chosen item, the caption; quoted
  std::vector<std::string> items;
  std::vector<std::string> notes;  // "default (Enter)", "hidden", "disabled: txtOutput is empty", a tool tip
};

struct FormDescription {
  std::string name;
  std::string caption;
  std::vector<ControlDescription> controls;  // in tab order; labels, frames and pictures left out
};

// Reads the form without firing events; the form must be loaded.
FormDescription DescribeForm(forms::Form& form);

// The listing `quarnel-host controls` prints.
std::string FormatControls(const FormDescription& form);

}  // namespace app
