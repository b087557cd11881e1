#pragma once
// The base of every control: common properties with design values, implicit
// load of the owning form on first access, and event dispatch.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/Units.h"

namespace forms {

class Form;

// Properties every control has. A control's current values start from its
// design values at each load and return to them at unload.
struct ControlState {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 1215;
  int32_t Height = 375;
  bool Visible = true;
  bool Enabled = true;
  int32_t TabIndex = 0;
  bool TabStop = true;
  std::string ToolTipText;
  forms::Font Font;
  int32_t ForeColor = vbWindowText;
  int32_t BackColor = vbButtonFace;
  int MousePointer = 0;
  Picture MouseIcon;
};

class Control {
 public:
  // The container is the form (null), a PictureBox or a Frame.
  Control(Form* form, std::string name, Control* container = nullptr);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // These three never load the form.
  const std::string& Name() const { return name_; }
  Form& Parent() const { return *form_; }
  Control* Container() const { return container_; }
  virtual const char* Kind() const = 0;  // "CommandButton", "TextBox", ...
  virtual bool IsContainer() const { return false; }

  int32_t Left();
  int32_t Top();
  int32_t Width();
  int32_t Height();
  void SetLeft(int32_t v);
  void SetTop(int32_t v);
  void SetWidth(int32_t v);                                                       // negative: error 380
  void SetHeight(int32_t v);                                                      // negative: error 380
  void Move(int32_t left, int32_t top, int32_t width = -1, int32_t height = -1);  // -1 keeps the size
  bool Visible();
  void SetVisible(bool v);
  bool Enabled();
  void SetEnabled(bool v);
  int32_t TabIndex();
  void SetTabIndex(int32_t v);
  bool TabStop();
  void SetTabStop(bool v);
  std::string ToolTipText();
  void SetToolTipText(const std::string& v);
  forms::Font Font();
  void SetFont(const forms::Font& v);
  int32_t ForeColor();
  void SetForeColor(int32_t v);
  int32_t BackColor();
  void SetBackColor(int32_t v);
  int MousePointer();
  void SetMousePointer(int v);
  forms::Picture MouseIcon();
  void SetMouseIcon(const forms::Picture& v);
  void Refresh();
  void SetFocus();  // error 5 when invisible, disabled or the form is not visible
  void ZOrder(int position = 0);

  // Visible itself and every container up to the form visible.
  bool EffectivelyVisible();
  // Enabled itself and every container enabled.
  bool EffectivelyEnabled();
  // Whether the control can hold the focus at all (labels, frames, images, lines, timers cannot).
  virtual bool Focusable() const { return true; }

  std::function<void(int button, int shift, float x, float y)> MouseMove;

 protected:
  // Loads the form when it was never loaded (the implicit load).
  void Touch();
  // Runs a handler through the dispatcher: recorded, exceptions reported.
  void Fire(const char* event, const std::function<void()>& handler);
  bool FormLive() const;  // loaded or loading: events fire only then

  virtual ControlState& Common() = 0;
  virtual void ResetToDesign() = 0;
  virtual void AfterLoad() {}

 private:
  friend class Form;
  friend class Actions;
  Form* form_;
  std::string name_;
  Control* container_;
};

// A control whose properties live in one State struct: Design() gives the
// design values (set in the form's constructor: no load, no events).
template <class State>
class ControlWith : public Control {
 public:
  using Control::Control;
  State& Design() { return design_; }

 protected:
  State& S() {
    Touch();
    return state_;
  }
  ControlState& Common() override { return state_; }
  void ResetToDesign() override { state_ = design_; }
  State state_;
  State design_;
};

}  // namespace forms
