/*
 * Implements the members common to controls. Accessors call Touch first, which may load the owning
 * form, and then read or write the ControlState returned by Common(). That order matters because a
 * load overwrites the current values with the design values, so anything written before it would
 * be lost. Focus and event dispatch belong to the form, and the methods here only check conditions
 * and pass the request on.
 */
#include "platform/forms/Control.h"

#include "platform/forms/Driver.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Timer.h"

namespace forms {

// The form must not be null, as it is called at once. Registration order becomes the order in
// which the form resets its controls, and it breaks ties between equal TabIndex values.
Control::Control(Form* form, std::string name, Control* container)
    : form_(form), name_(std::move(name)), container_(container) {
  form_->RegisterControl(this);
}

void Control::Touch() { form_->Touch(); }
bool Control::FormLive() const { return form_->Live(); }

void Control::Fire(const char* event, const std::function<void()>& handler) {
  // Once the form is unloaded, a property can still change but its handler is silently skipped.
  if (!FormLive()) return;
  form_->RunHandler(name_, event, handler);
}

int32_t Control::Left() { return Touch(), Common().Left; }
int32_t Control::Top() { return Touch(), Common().Top; }
int32_t Control::Width() { return Touch(), Common().Width; }
int32_t Control::Height() { return Touch(), Common().Height; }
void Control::SetLeft(int32_t v) { Touch(), Common().Left = v; }
void Control::SetTop(int32_t v) { Touch(), Common().Top = v; }
void Control::SetWidth(int32_t v) {
  Touch();
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, Kind());
  Common().Width = v;
}
void Control::SetHeight(int32_t v) {
  Touch();
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, Kind());
  Common().Height = v;
}
void Control::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
  Touch();
  // Tested before the first assignment, so a rejected call leaves all four values alone. Move(10,
  // 20, -1, 300) keeps the width and sets the rest.
  if (width < -1 || height < -1) detail::Raise(os::err::InvalidPropertyValue, Kind());
  Common().Left = left;
  Common().Top = top;
  if (width >= 0) Common().Width = width;
  if (height >= 0) Common().Height = height;
}
bool Control::Visible() { return Touch(), Common().Visible; }
void Control::SetVisible(bool v) {
  Touch();
  Common().Visible = v;
  // A hidden control may not keep the focus, so the form is left with no active control.
  if (!v && form_->ActiveControl() == this) form_->MoveFocus(nullptr);
}
bool Control::Enabled() { return Touch(), Common().Enabled; }
void Control::SetEnabled(bool v) {
  Touch();
  const bool was = Common().Enabled;
  Common().Enabled = v;
  // Only the change from disabled to enabled restarts a timer; setting true twice does not restart
  // it again.
  if (v && !was)
    if (auto* t = dynamic_cast<Timer*>(this)) t->Restart();
}
int32_t Control::TabIndex() { return Touch(), Common().TabIndex; }
void Control::SetTabIndex(int32_t v) { Touch(), Common().TabIndex = v; }
bool Control::TabStop() { return Touch(), Common().TabStop; }
void Control::SetTabStop(bool v) { Touch(), Common().TabStop = v; }
std::string Control::ToolTipText() { return Touch(), Common().ToolTipText; }
void Control::SetToolTipText(const std::string& v) { Touch(), Common().ToolTipText = v; }
forms::Font Control::Font() { return Touch(), Common().Font; }
void Control::SetFont(const forms::Font& v) { Touch(), Common().Font = v; }
int32_t Control::ForeColor() { return Touch(), Common().ForeColor; }
void Control::SetForeColor(int32_t v) { Touch(), Common().ForeColor = v; }
int32_t Control::BackColor() { return Touch(), Common().BackColor; }
void Control::SetBackColor(int32_t v) { Touch(), Common().BackColor = v; }
int Control::MousePointer() { return Touch(), Common().MousePointer; }
void Control::SetMousePointer(int v) { Touch(), Common().MousePointer = v; }
forms::Picture Control::MouseIcon() { return Touch(), Common().MouseIcon; }
void Control::SetMouseIcon(const forms::Picture& v) { Touch(), Common().MouseIcon = v; }

void Control::Refresh() {
  Touch();
  form_->Refresh();
}

void Control::SetFocus() {
  Touch();
  // The form becomes visible in Show, after Form_Load has run, so calling this from Form_Load
  // raises the error.
  if (!Focusable() || !EffectivelyVisible() || !EffectivelyEnabled() || !form_->Visible())
    detail::Raise(os::err::InvalidArgument, Kind());
  form_->MoveFocus(this);
}

void Control::ZOrder(int position) {
  Touch();
  CurrentDriver().Recorded(form_->Name() + "." + name_ + " ZOrder " + std::to_string(position));
}

bool Control::EffectivelyVisible() {
  Touch();
  // Walks outwards until the null container that stands for the form. A visible button in a hidden
  // Frame gives false. The form's own visibility is not part of the answer, which is why SetFocus
  // tests it separately.
  for (Control* c = this; c; c = c->container_)
    if (!c->Common().Visible) return false;
  return true;
}

bool Control::EffectivelyEnabled() {
  Touch();
  for (Control* c = this; c; c = c->container_)
    if (!c->Common().Enabled) return false;
  return true;
}

}  // namespace forms
