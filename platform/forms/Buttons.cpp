/*
 * Keeps the state of command buttons, check boxes and option buttons and decides when a change of
 * value fires Click. Default and Cancel are exclusive across the form, option buttons within their
 * container. The other members of a group are cleared by writing their state directly, so no
 * events fire for them.
 */
#include "platform/forms/Buttons.h"

#include "platform/forms/Form.h"
#include "platform/forms/FormsInternal.h"

namespace forms {

std::string CommandButton::Caption() { return S().Caption; }
void CommandButton::SetCaption(const std::string& v) { S().Caption = v; }
bool CommandButton::Default() { return S().Default; }
void CommandButton::SetDefault(bool v) {
  // One default button per form.
  if (v)
    for (forms::Control* c : Parent().Controls())
      if (auto* b = dynamic_cast<CommandButton*>(c); b && b != this) b->S().Default = false;
  S().Default = v;
}
bool CommandButton::Cancel() { return S().Cancel; }
void CommandButton::SetCancel(bool v) {
  // Turning the flag off leaves the other buttons alone, so a form may end up with no cancel
  // button.
  if (v)
    for (forms::Control* c : Parent().Controls())
      if (auto* b = dynamic_cast<CommandButton*>(c); b && b != this) b->S().Cancel = false;
  S().Cancel = v;
}
int CommandButton::Style() { return S().Style; }
void CommandButton::SetStyle(int v) { S().Style = v; }
forms::Picture CommandButton::Picture() { return S().Picture; }
void CommandButton::SetPicture(const forms::Picture& v) { S().Picture = v; }
void CommandButton::SetValue(bool v) {
  Touch();
  if (v) FireClick();
}

std::string CheckBox::Caption() { return S().Caption; }
void CheckBox::SetCaption(const std::string& v) { S().Caption = v; }
int CheckBox::Value() { return S().Value; }
void CheckBox::SetValue(int v) {
  if (v < 0 || v > 2) detail::Raise(os::err::InvalidPropertyValue, Kind());
  if (S().Value == v) return;
  // Stored before Click fires, so the handler reads the new value.
  S().Value = v;
  Fire("Click", Click);
}

std::string OptionButton::Caption() { return S().Caption; }
void OptionButton::SetCaption(const std::string& v) { S().Caption = v; }
bool OptionButton::Value() { return S().Value; }
void OptionButton::SetValue(bool v) {
  // Remembered before the group is changed: choosing an option that was already on clears the
  // others again but fires no Click.
  const bool was = S().Value;
  if (!v) {
    S().Value = false;
    return;
  }
  for (forms::Control* c : Parent().Controls())
    if (auto* o = dynamic_cast<OptionButton*>(c); o && o != this && o->Container() == Container()) o->S().Value = false;
  S().Value = true;
  if (!was) Fire("Click", Click);
}

}  // namespace forms
