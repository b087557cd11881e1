#pragma once
// What a script can do with each control of a shown form: its kind, the
// actions that reach it, its current value and list items, and whether it
// is hidden or disabled (with the dialog's reason when it gives one).

#include <functional>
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
  std::vector<std::string> itemNotes;  // beside items: "occurrence 2: /data/b/dem.tif", or ""
  std::vector<std::string> notes;      // "default (Enter)", "hidden", "disabled: txtOutput is empty", a tool tip
};

struct FormDescription {
  std::string name;
  std::string caption;
  std::vector<ControlDescription> controls;  // in tab order; labels, frames and pictures left out
};

// Reads the form without firing events; the form must be loaded.
FormDescription DescribeForm(forms::Form& form);

// "classes" of a numbered layer list's item "2]  classes"; other items as they are.
std::string ItemTextAfterNumber(const std::string& item);

// For an item that reads like others of its list (their texts after the
// numbers of a numbered layer list alike), what it stands for (a layer's or
// table's data source), given that text, its occurrence among them (from 1)
// and their number; "" when that cannot be told.
using ItemSourceLookup = std::function<std::string(const std::string& text, int occurrence, int alike)>;

// Notes each item whose text other items of its list share with its
// occurrence (what a script's "occurrence" takes) and what it stands for.
void NoteAlikeItems(FormDescription& form, const ItemSourceLookup& sourceOf);

// The listing `quarnel-host controls` prints.
std::string FormatControls(const FormDescription& form);

}  // namespace app
