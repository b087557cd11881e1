#pragma once
// The one executor of user actions shared by all drivers: it acts exactly as
// a user would, through the same events, and refuses what a user could not do.

#include <cstdint>
#include <string>

namespace forms {

class Form;
class Control;

enum class Key { Enter, Escape };

class Actions {
 public:
  // The control of a form by name; DriverError when unknown.
  static forms::Control& Find(Form& form, const std::string& name);

  void SetText(forms::Control& c, const std::string& text);  // the whole text: one Change
  void Type(forms::Control& c, const std::string& chars);    // per character: KeyPress, insert, Change; "\b" deletes
  void Pick(forms::Control& listOrCombo, int index);         // user pick: ListIndex, Click
  // The exact text, or the text after the "N]  " of a numbered layer list.
  // Several items of the text are refused unless `occurrence` (counted from
  // 1, from the top) says which; 0: not given.
  void Pick(forms::Control& listOrCombo, const std::string& text, int occurrence = 0);
  void Check(forms::Control& checkBox, bool value);         // toggles when it differs: Value, Click
  void Check(forms::Control& list, int index, bool value);  // check-box lists: ItemCheck, Click
  // The item as Pick finds it.
  void Check(forms::Control& list, const std::string& text, bool value, int occurrence = 0);
  void Select(forms::Control& list, int index, bool value);  // multi-select lists
  void Select(forms::Control& list, const std::string& text, bool value, int occurrence = 0);
  void Choose(forms::Control& option);
  void SelectTab(forms::Control& tabStrip, int index);  // 1-based
  void Press(forms::Control& button);
  void PressKey(Form& form, Key key);
  void Close(Form& form);  // the close box: unload mode 0, no button handler
  void Resize(Form& form, int32_t width, int32_t height);

  // Whether the form takes user actions now: the top modal form, or a loaded,
  // visible modeless form.
  static bool TakesActions(Form& form);

 private:
  void CheckForm(Form& form);
  void CheckControl(forms::Control& c);
};

}  // namespace forms
