/*
 * Holds one anchoring record per control and, while a form is attached, re-applies them all from
 * the form's resize event.
 */
#include "ui/AnchorObjectList.h"

#include "platform/forms/Control.h"
#include "platform/forms/Form.h"
#include "platform/host/Error.h"

namespace quarnel {

AnchorObjectList::~AnchorObjectList() { SetForm(nullptr); }

void AnchorObjectList::SetForm(forms::Form* form) {
  // The handler captures this list, so the old connection must go before the form changes or the
  // list dies. The destructor comes through here too, so an attached form must still exist then.
  if (form_ && subscription_) form_->OnResize.Disconnect(subscription_);
  subscription_ = 0;
  form_ = form;
  if (form_) subscription_ = form_->OnResize.Connect([this] { mForm_Resize(); });
}

AnchorObject& AnchorObjectList::Item(forms::Control& control) {
  // The 1-based index lets 0, "no record", act as false.
  if (const int32_t index = IndexOf(control)) return *items_[static_cast<size_t>(index - 1)];
  items_.push_back(std::make_unique<AnchorObject>());
  items_.back()->SetControl(&control);
  return *items_.back();
}

int32_t AnchorObjectList::IndexOf(const forms::Control& control) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->Control() == &control) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

void AnchorObjectList::Remove(const forms::Control& control) {
  const int32_t index = IndexOf(control);
  if (index == 0) throw host::Error(host::err::InvalidArgument, "AnchorObjectList");
  items_.erase(items_.begin() + (index - 1));
}

void AnchorObjectList::SetAnchors() {
  // Mode 0 replaces whatever modes the records had before.
  for (auto& item : items_) item->SetAnchors(0, 0);
}

void AnchorObjectList::DoAnchors() {
  for (auto& item : items_) item->DoAnchors();
}

}  // namespace quarnel
