/*
 * Presents a form as a frame by forwarding captions, visibility, sizes and positions to it,
 * converting between the caller's pixels and the form's twips. Create has to come first: the
 * accessors reach the form through Hosted, which throws ObjectNotSet while none is held.
 */
#include "platform/host/app/ModelessFrame.h"

#include "platform/forms/Form.h"
#include "platform/host/CallLog.h"

namespace host {

namespace {
constexpr int32_t kTwipsPerPixel = 15;
}

void ModelessFrame::Create(std::shared_ptr<forms::Form> form) {
  if (!form) throw Error(err::ObjectNotSet, ClassName());
  form_ = std::move(form);
  // The form is already held here, so the frame keeps it even if Load throws.
  if (!form_->IsLoaded()) form_->Load();
  RecordCall(ClassName(), "Create", form_->Name());
}

forms::Form& ModelessFrame::Hosted() const {
  if (!form_) throw Error(err::ObjectNotSet, ClassName());
  return *form_;
}

std::string ModelessFrame::Caption() const { return Hosted().Caption(); }
void ModelessFrame::SetCaption(const std::string& caption) { Hosted().SetCaption(caption); }
bool ModelessFrame::Visible() const { return Hosted().Visible(); }

void ModelessFrame::SetVisible(bool visible) {
  RecordCall(ClassName(), "Visible", visible ? "true" : "false");
  if (visible)
    Hosted().Show(forms::vbModeless);
  else
    Hosted().Hide();
}

// Integer division drops the remainder: 1000 twips read as 66 pixels, and setting 66 pixels gives
// 990 twips.
int32_t ModelessFrame::Height() const { return Hosted().Height() / kTwipsPerPixel; }
void ModelessFrame::SetHeight(int32_t pixels) { Hosted().SetHeight(pixels * kTwipsPerPixel); }
int32_t ModelessFrame::Width() const { return Hosted().Width() / kTwipsPerPixel; }
void ModelessFrame::SetWidth(int32_t pixels) { Hosted().SetWidth(pixels * kTwipsPerPixel); }
int32_t ModelessFrame::Left() const { return Hosted().Left() / kTwipsPerPixel; }
void ModelessFrame::SetLeft(int32_t pixels) { Hosted().SetLeft(pixels * kTwipsPerPixel); }
int32_t ModelessFrame::Top() const { return Hosted().Top() / kTwipsPerPixel; }
void ModelessFrame::SetTop(int32_t pixels) { Hosted().SetTop(pixels * kTwipsPerPixel); }

}  // namespace host
