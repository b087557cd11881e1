#pragma once
// A dialog is a class derived from Form whose controls are members. Forms load
// implicitly on first access, show modally through the driver, keep their
// state while hidden and return to their design values when unloaded.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Units.h"
#include "platform/os/Object.h"

namespace forms {

class Control;
class Timer;

struct FormState {
  std::string Caption;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 4800;   // outer size, twips
  int32_t Height = 3600;  // outer size, twips
  int BorderStyle = 2;    // 0 none, 1 fixed single, 2 sizable, 3 fixed dialog, 4/5 tool windows
  forms::Picture Icon;
  forms::Picture Picture;
  int32_t BackColor = vbButtonFace;
  int MousePointer = 0;
  bool ShowInTaskbar = true;
  bool MinButton = true;
  bool MaxButton = true;
  bool ControlBox = true;
  bool Enabled = true;
  int StartUpPosition = 0;
};

// How Show shows a form.
inline constexpr int vbModeless = 0;
inline constexpr int vbModal = 1;

// Subscribers called in order when a form's size changes (before Form_Resize).
class Signal {
 public:
  int Connect(std::function<void()> fn);
  void Disconnect(int id);
  void Emit();

 private:
  std::map<int, std::function<void()>> slots_;
  int next_ = 1;
};

class Form : public os::Object {
 public:
  explicit Form(std::string name);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // These never load the form.
  const std::string& Name() const { return name_; }
  std::string ClassName() const override { return name_; }
  bool IsLoaded() const { return load_ == Loaded; }
  forms::Control* Control(const std::string& name) const;  // null when unknown
  const std::vector<forms::Control*>& Controls() const { return controls_; }
  FormState& Design() { return design_; }
  bool IsModal() const { return modal_; }

  std::string Caption();
  void SetCaption(const std::string& v);
  int32_t Left();
  void SetLeft(int32_t v);
  int32_t Top();
  void SetTop(int32_t v);
  int32_t Width();
  void SetWidth(int32_t v);  // negative: error 380; a change fires the resize
  int32_t Height();
  void SetHeight(int32_t v);  // negative: error 380; a change fires the resize
  void Move(int32_t left, int32_t top, int32_t width = -1, int32_t height = -1);
  int32_t ScaleWidth();  // client size: outer minus the border metrics
  int32_t ScaleHeight();
  void SetScaleWidth(int32_t v);  // sets the outer size to client + metrics
  void SetScaleHeight(int32_t v);
  int BorderStyle();
  void SetBorderStyle(int v);
  forms::Picture Icon();
  void SetIcon(const forms::Picture& v);
  forms::Picture Picture();
  void SetPicture(const forms::Picture& v);
  int32_t BackColor();
  void SetBackColor(int32_t v);
  int MousePointer();
  void SetMousePointer(int v);
  bool ShowInTaskbar();
  bool MinButton();
  bool MaxButton();
  bool Enabled();
  void SetEnabled(bool v);
  bool Visible();
  int64_t hWnd();
  bool Topmost();
  void SetTopmost(bool v);
  forms::Control* ActiveControl();

  // vbModal: returns when the form is hidden or unloaded; error 400 when it
  // is already visible. vbModeless: returns at once.
  void Show(int modal = vbModeless, Form* owner = nullptr);
  void Hide();
  void Load();
  void Refresh();
  int RefreshCount() const { return refreshCount_; }
  void SetFocus();
  void ZOrder(int position = 0);
  Form* Owner() const { return owner_; }

  // Why a control is disabled, when the dialog's enabling rule can tell
  // ("txtOutput is empty"); a driver refusing the control names it. An empty
  // text forgets the reason. Never loads the form.
  void SetDisabledReason(const forms::Control& c, const std::string& why);
  std::string DisabledReason(const forms::Control& c) const;

  // A form that is a message box of its own, not the facility's MsgBox:
  // the control that holds its message. A script's message-box answer then
  // presses the button of that caption, and a scripted run prints the
  // caption and the message as it prints a MsgBox. Never loads the form.
  void SetMessageControl(forms::Control* message) { messageControl_ = message; }
  forms::Control* MessageControl() const { return messageControl_; }

  Signal OnResize;

  // Used by controls and drivers.
  void Touch();  // the implicit load
  bool Live() const { return load_ == Loaded || load_ == Loading; }
  void MoveFocus(forms::Control* c);
  void RunHandler(const std::string& control, const char* event, const std::function<void()>& fn);
  void RegisterControl(forms::Control* c);
  std::vector<forms::Timer*> Timers() const;
  // Unload with a mode: 0 the close box, 1 code. False when a handler cancelled.
  bool UnloadWithMode(int mode);

 protected:
  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  virtual void Form_Deactivate() {}
  virtual void Form_Resize() {}
  virtual void Form_QueryUnload(int& cancel, int mode) {
    (void)cancel;
    (void)mode;
  }
  virtual void Form_Unload(int& cancel) { (void)cancel; }
  virtual void Form_Terminate() {}
  virtual void Form_MouseMove(int button, int shift, float x, float y) {
    (void)button;
    (void)shift;
    (void)x;
    (void)y;
  }

 private:
  friend void Terminate(Form&);
  enum LoadState { Never, Loading, Loaded, Unloaded };
  FormState& S();
  void SizeChanged();
  void Activate();
  void InitialFocus();

  std::string name_;
  std::vector<forms::Control*> controls_;
  FormState props_;
  FormState design_;
  LoadState load_ = Never;
  bool visible_ = false;
  bool modal_ = false;
  bool shownOnce_ = false;
  bool topmost_ = false;
  Form* owner_ = nullptr;
  forms::Control* active_ = nullptr;
  int64_t hwnd_;
  int refreshCount_ = 0;
  std::map<std::string, std::string> disabledReasons_;
  forms::Control* messageControl_ = nullptr;
};

// Unload from code (mode 1).
void Unload(Form& form);
// Runs Form_Terminate (the form is about to be destroyed). MakeForm's deleter calls it.
void Terminate(Form& form);

// A form held by shared_ptr whose Form_Terminate runs before destruction.
template <class T, class... Args>
std::shared_ptr<T> MakeForm(Args&&... args) {
  return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T* f) {
    Terminate(*f);
    delete f;
  });
}

// Window-update locking (recorded; null unlocks).
void LockWindowUpdate(Form* form);

// Forms currently loaded, in load order; modal forms on top of each other.
std::vector<Form*> LoadedForms();
std::vector<Form*> ModalStack();
Form* TopModalForm();

}  // namespace forms
