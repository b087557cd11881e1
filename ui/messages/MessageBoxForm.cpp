/*
 * Gives the message boxes their common behaviour: it anchors the shared controls, delivers an
 * answer and lets go of the held objects on unload. A derived box must fill extension_ before a
 * button is pressed, because WriteAnswer hands that object to the box's own writer callback and
 * unloads the form only once the write has succeeded.
 */
#include "ui/messages/MessageBoxForm.h"

#include "common/ErrorHandling.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/host/Error.h"
#include "platform/host/app/Application.h"
#include "shell/clsExtension.h"

namespace quarnel {

MessageBoxForm::MessageBoxForm(const std::string& name, const char* source) : forms::Form(name), source_(source) {}

void MessageBoxForm::AnchorButtons(forms::CommandButton& no, forms::CommandButton& yes, forms::CommandButton& cancel,
                                   forms::Image& grip) {
  anchors_ = std::make_unique<AnchorObjectList>();
  anchors_->Item(no).SetAnchors(2, 5);
  anchors_->Item(yes).SetAnchors(2, 5);
  anchors_->Item(cancel).SetAnchors(2, 5);
  anchors_->Item(grip).SetAnchors(5, 5);
}

void MessageBoxForm::WriteAnswer(const std::function<void(clsExtension&)>& write, const char* procedure) {
  try {
    // Without an extension the answer has nowhere to go, so the jump to the handler skips the
    // unload.
    if (!extension_) throw host::Error(host::err::ObjectNotSet, source_);
    write(*extension_);
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, procedure, source_);
  }
}

void MessageBoxForm::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    anchors_.reset();
    application_.reset();
    extension_.reset();
  } catch (...) {
    HandleProcedureError(true, "Form_Unload", source_);
  }
}

}  // namespace quarnel
