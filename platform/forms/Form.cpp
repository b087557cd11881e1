/*
 * Runs the life of a form: construction registers it, the first access or Show loads it, Show and
 * Hide toggle visibility, and UnloadWithMode returns it to its design values. The load state
 * decides what is allowed at each point: events from size changes need a live form, and implicit
 * loading happens only from Never. Handlers go through RunHandler, and since they may hide or
 * unload the form, the code checks its state again after running them. What a user would see or
 * answer is passed to the current driver.
 */
#include "platform/forms/Form.h"

#include <algorithm>

#include "platform/forms/Control.h"
#include "platform/forms/Driver.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Timer.h"

namespace forms {

namespace detail {
std::vector<Form*>& AllForms();
std::vector<Form*>& Modal();
}  // namespace detail

namespace {

// Yields plain unique numbers, not system windows. The step is added before returning, so the
// first form gets 0x10004 and the next 0x10008.
int64_t NextHwnd() {
  static int64_t next = 0x10000;
  return next += 4;
}

// Outer minus client size for a border style.
void NonClient(int borderStyle, int32_t& dw, int32_t& dh) {
  // With style 2 a form of 4800 by 3600 has a client area of 4680 by 3150. Unlisted styles take
  // the default metrics.
  switch (borderStyle) {
    case 0:
      dw = 0, dh = 0;
      break;
    case 2:
    case 5:
      dw = 120, dh = 450;
      break;
    default:
      dw = 90, dh = 420;
      break;
  }
}

}  // namespace

// Ids start at 1 and are not reused after Disconnect. The map is ordered by id, so slots run in
// the order they were connected.
int Signal::Connect(std::function<void()> fn) {
  slots_[next_] = std::move(fn);
  return next_++;
}
void Signal::Disconnect(int id) { slots_.erase(id); }
void Signal::Emit() {
  // Iterating over a copy lets a slot connect or disconnect others while running. A slot removed
  // during the emission still runs this once.
  const auto copy = slots_;
  for (const auto& [id, fn] : copy)
    if (fn) fn();
}

Form::Form(std::string name) : name_(std::move(name)), hwnd_(NextHwnd()) { detail::AllForms().push_back(this); }

// Both lists hold raw pointers, so the form must leave them before its memory goes. No unload
// handlers run here, as the derived part is already destroyed.
Form::~Form() {
  auto& all = detail::AllForms();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  auto& modal = detail::Modal();
  modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
}

forms::Control* Form::Control(const std::string& name) const {
  for (forms::Control* c : controls_)
    if (c->Name() == name) return c;
  return nullptr;
}

void Form::RegisterControl(forms::Control* c) { controls_.push_back(c); }

std::vector<Timer*> Form::Timers() const {
  std::vector<Timer*> out;
  for (forms::Control* c : controls_)
    if (auto* t = dynamic_cast<Timer*>(c)) out.push_back(t);
  return out;
}

void Form::Touch() {
  // Only a form that was never loaded loads here. After an unload, accessors read the restored
  // design values and do not revive the form; an explicit Load or Show does that.
  if (load_ == Never) Load();
}

FormState& Form::S() {
  Touch();
  return props_;
}

void Form::Load() {
  if (Live()) return;
  // Set before anything else, so that property access or a nested Load from Form_Load finds the
  // form live and does not start a second load.
  load_ = Loading;
  props_ = design_;
  // Two passes, so every control has its design values back before the first AfterLoad runs.
  for (forms::Control* c : controls_) c->ResetToDesign();
  for (forms::Control* c : controls_) c->AfterLoad();
  CurrentDriver().FormLoaded(*this);
  RunHandler("", "Form_Load", [this] { Form_Load(); });
  // Form_Load may have unloaded the form. Setting Loaded unconditionally would bring it back.
  if (load_ == Loading) load_ = Loaded;
}

void Form::RunHandler(const std::string& control, const char* event, const std::function<void()>& fn) {
  // The driver hears of the event even when no handler is attached.
  CurrentDriver().EventFired(*this, control, event);
  if (!fn) return;
  try {
    fn();
  } catch (const DriverError&) {
    throw;  // the driver ends the run
  } catch (...) {
    // Other exceptions stop here, so the caller carries on: a Form_Load that throws one still ends
    // with the form loaded.
    ReportUnhandled(std::current_exception());
  }
}

std::string Form::Caption() { return S().Caption; }
void Form::SetCaption(const std::string& v) { S().Caption = v; }
int32_t Form::Left() { return S().Left; }
void Form::SetLeft(int32_t v) { S().Left = v; }
int32_t Form::Top() { return S().Top; }
void Form::SetTop(int32_t v) { S().Top = v; }
int32_t Form::Width() { return S().Width; }
int32_t Form::Height() { return S().Height; }

void Form::SetWidth(int32_t v) {
  const FormState& s = S();
  // Must be tested here, because Move reads -1 as "keep the size" and would accept it.
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, "Form");
  Move(s.Left, s.Top, v, s.Height);
}
void Form::SetHeight(int32_t v) {
  const FormState& s = S();
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, "Form");
  Move(s.Left, s.Top, s.Width, v);
}

void Form::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
  FormState& s = S();
  if (width < -1 || height < -1) detail::Raise(os::err::InvalidPropertyValue, "Form");
  s.Left = left;
  s.Top = top;
  bool changed = false;
  if (width >= 0 && width != s.Width) s.Width = width, changed = true;
  if (height >= 0 && height != s.Height) s.Height = height, changed = true;
  // Position changes and unchanged sizes send no resize event.
  if (changed) SizeChanged();
}

void Form::SizeChanged() {
  if (!Live()) return;
  OnResize.Emit();
  RunHandler("", "Form_Resize", [this] { Form_Resize(); });
}

int32_t Form::ScaleWidth() {
  int32_t dw, dh;
  NonClient(S().BorderStyle, dw, dh);
  // Clamped at zero: an outer width of 60 with style 2 would otherwise give -60. Reading props_
  // directly is fine because S() has just done any load.
  return std::max(0, props_.Width - dw);
}
int32_t Form::ScaleHeight() {
  int32_t dw, dh;
  NonClient(S().BorderStyle, dw, dh);
  return std::max(0, props_.Height - dh);
}
void Form::SetScaleWidth(int32_t v) {
  int32_t dw, dh;
  NonClient(S().BorderStyle, dw, dh);
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, "Form");
  // Goes through SetWidth so that the resize event fires. With style 2, a client width of 3000
  // becomes an outer width of 3120.
  SetWidth(v + dw);
}
void Form::SetScaleHeight(int32_t v) {
  int32_t dw, dh;
  NonClient(S().BorderStyle, dw, dh);
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, "Form");
  SetHeight(v + dh);
}

int Form::BorderStyle() { return S().BorderStyle; }
void Form::SetBorderStyle(int v) { S().BorderStyle = v; }
forms::Picture Form::Icon() { return S().Icon; }
void Form::SetIcon(const forms::Picture& v) { S().Icon = v; }
forms::Picture Form::Picture() { return S().Picture; }
void Form::SetPicture(const forms::Picture& v) { S().Picture = v; }
int32_t Form::BackColor() { return S().BackColor; }
void Form::SetBackColor(int32_t v) { S().BackColor = v; }
int Form::MousePointer() { return S().MousePointer; }
void Form::SetMousePointer(int v) { S().MousePointer = v; }
bool Form::ShowInTaskbar() { return S().ShowInTaskbar; }
bool Form::MinButton() { return S().MinButton; }
bool Form::MaxButton() { return S().MaxButton; }
bool Form::Enabled() { return S().Enabled; }
void Form::SetEnabled(bool v) { S().Enabled = v; }

bool Form::Visible() {
  Touch();
  return visible_;
}

int64_t Form::hWnd() {
  Touch();
  return hwnd_;
}

bool Form::Topmost() {
  Touch();
  return topmost_;
}

void Form::SetTopmost(bool v) {
  Touch();
  topmost_ = v;
  CurrentDriver().Recorded(name_ + (v ? " topmost" : " not topmost"));
}

forms::Control* Form::ActiveControl() {
  Touch();
  return active_;
}

// Does no checks of its own; Control::SetFocus and InitialFocus test the control first. Null
// clears the focus and is reported as an empty name.
void Form::MoveFocus(forms::Control* c) {
  active_ = c;
  CurrentDriver().FocusMoved(*this, c ? c->Name() : "");
}

void Form::InitialFocus() {
  std::vector<forms::Control*> order = controls_;
  // Sorts a copy, so controls_ keeps its registration order, and the stable sort keeps that order
  // among equal TabIndex values. If no control qualifies, the focus stays as it was.
  std::stable_sort(order.begin(), order.end(),
                   [](forms::Control* a, forms::Control* b) { return a->Common().TabIndex < b->Common().TabIndex; });
  for (forms::Control* c : order) {
    if (c->Focusable() && c->Common().TabStop && c->EffectivelyVisible() && c->EffectivelyEnabled()) {
      MoveFocus(c);
      return;
    }
  }
}

void Form::Activate() {
  RunHandler("", "Form_Activate", [this] { Form_Activate(); });
}

void Form::Show(int modal, Form* owner) {
  if (!Live()) Load();
  if (!IsLoaded()) return;  // Form_Load unloaded it
  if (modal != 0 && visible_) detail::Raise(os::err::FormAlreadyModal, "Form");
  if (modal == 0 && visible_) return;  // already shown: not a new show, no Activate
  visible_ = true;
  // The first show after each load sends a resize, so layout code runs once even if the size never
  // changed. Unloading clears the flag.
  const bool first = !shownOnce_;
  shownOnce_ = true;
  if (modal != 0) {
    modal_ = true;
    owner_ = owner;
    detail::Modal().push_back(this);
  }
  // Takes the form off the modal stack on every way out of Show: the early returns, the normal end
  // after RunModal, and a DriverError passing through.
  struct PopModal {
    Form* f;
    bool active;
    ~PopModal() {
      if (!active) return;
      auto& m = detail::Modal();
      m.erase(std::remove(m.begin(), m.end(), f), m.end());
      f->modal_ = false;
      f->owner_ = nullptr;
    }
  } pop{this, modal != 0};
  CurrentDriver().FormShown(*this, modal != 0);
  if (first) SizeChanged();
  // Resize and activate handlers may hide or unload the form; going on would run a modal loop for
  // a form that is no longer showing.
  if (!IsLoaded() || !visible_) return;
  Activate();
  if (!IsLoaded() || !visible_) return;
  InitialFocus();
  if (modal != 0) {
    CurrentDriver().RunModal(*this);
  } else {
    CurrentDriver().ModelessShown(*this);
  }
}

void Form::Hide() {
  Touch();
  if (!visible_) return;
  // Cleared before the handler runs, so a Hide call inside Form_Deactivate returns at once. A
  // modal form skips ModelessHidden, since its RunModal returns instead.
  visible_ = false;
  RunHandler("", "Form_Deactivate", [this] { Form_Deactivate(); });
  CurrentDriver().FormHidden(*this);
  if (!modal_) CurrentDriver().ModelessHidden(*this);
}

// Two handlers can refuse, Form_QueryUnload first; a nonzero cancel from either returns false with
// the form still loaded and visible as before. A form that is not live counts as already unloaded
// and gives true.
bool Form::UnloadWithMode(int mode) {
  if (!Live()) return true;
  int cancel = 0;
  RunHandler("", "Form_QueryUnload", [&] { Form_QueryUnload(cancel, mode); });
  if (cancel != 0) return false;
  RunHandler("", "Form_Unload", [&] { Form_Unload(cancel); });
  if (cancel != 0) return false;
  // Taken now because the next line clears visible_, yet the driver is told only after the state
  // has been reset.
  const bool wasModeless = visible_ && !modal_;
  visible_ = false;
  // Unloaded rather than Never, so a later property read does not load the form again.
  load_ = Unloaded;
  props_ = design_;
  for (forms::Control* c : controls_) c->ResetToDesign();
  active_ = nullptr;
  shownOnce_ = false;
  topmost_ = false;
  CurrentDriver().FormUnloaded(*this);
  if (wasModeless) CurrentDriver().ModelessHidden(*this);
  return true;
}

void Form::Refresh() {
  ++refreshCount_;
  CurrentDriver().Refreshed(*this);
}

void Form::SetFocus() {
  if (!Visible()) detail::Raise(os::err::InvalidArgument, "Form");
}

void Form::ZOrder(int position) {
  Touch();
  CurrentDriver().Recorded(name_ + " ZOrder " + std::to_string(position));
}

void Unload(Form& form) { form.UnloadWithMode(1); }

// Called while the derived object still exists, so the override can run. It bypasses RunHandler
// and reports even a DriverError, because an exception must not escape from a shared_ptr deleter.
void Terminate(Form& form) {
  try {
    form.Form_Terminate();
  } catch (...) {
    ReportUnhandled(std::current_exception());
  }
}

// Reasons are keyed by control name and survive an unload.
void Form::SetDisabledReason(const forms::Control& c, const std::string& why) {
  if (why.empty())
    disabledReasons_.erase(c.Name());
  else
    disabledReasons_[c.Name()] = why;
}

std::string Form::DisabledReason(const forms::Control& c) const {
  auto it = disabledReasons_.find(c.Name());
  return it == disabledReasons_.end() ? "" : it->second;
}

}  // namespace forms
