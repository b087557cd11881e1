#pragma once
// Command buttons, check boxes and option buttons.

#include <functional>
#include <string>

#include "platform/forms/Control.h"

namespace forms {

struct CommandButtonState : ControlState {
  std::string Caption;  // "&" marks the access key
  bool Default = false;
  bool Cancel = false;
  int Style = 0;  // 0 standard, 1 graphical
  forms::Picture Picture;
};

class CommandButton : public ControlWith<CommandButtonState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "CommandButton"; }
  std::string Caption();
  void SetCaption(const std::string& v);
  bool Default();
  void SetDefault(bool v);
  bool Cancel();
  void SetCancel(bool v);
  int Style();
  void SetStyle(int v);
  forms::Picture Picture();
  void SetPicture(const forms::Picture& v);
  bool Value() { return false; }
  void SetValue(bool v);  // true presses the button (fires Click)

  std::function<void()> Click;
  void FireClick() { Fire("Click", Click); }
};

struct CheckBoxState : ControlState {
  std::string Caption;
  int Value = 0;  // 0 unchecked, 1 checked, 2 grey
};

class CheckBox : public ControlWith<CheckBoxState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "CheckBox"; }
  std::string Caption();
  void SetCaption(const std::string& v);
  int Value();
  void SetValue(int v);  // fires Click when the value changes; outside 0..2: error 380

  std::function<void()> Click;
};

struct OptionButtonState : ControlState {
  std::string Caption;
  bool Value = false;
};

// Exclusive within its container: choosing one clears the others silently.
class OptionButton : public ControlWith<OptionButtonState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "OptionButton"; }
  std::string Caption();
  void SetCaption(const std::string& v);
  bool Value();
  void SetValue(bool v);  // true fires Click (when it was false) and clears the group

  std::function<void()> Click;
};

}  // namespace forms
