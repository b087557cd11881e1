/*
 * Gives the wizard dialogs their common behaviour: they reach the extension through a context kept
 * at the start, place and anchor themselves, and run handler code inside an error wrapper.
 * Navigation goes through ShouldContinue and InputStep in the extension, which are set before the
 * form hides or unloads. ReleaseStep empties the context, so Extension() raises an error until a
 * context is kept again.
 */
#include "tools/mahalanobis/shared/WizardStep.h"

#include "common/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "ui/DialogSupport.h"

namespace quarnel {

clsExtension& WizardStep::Extension() const {
  if (!context_.Extension) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
  return *context_.Extension;
}

void WizardStep::PlaceStep() {
  SetTopmost(true);
  PlaceOnScreen(*this, 1.0 / 3.0, 1.0 / 3.0);
}

void WizardStep::RegisterAnchors(std::initializer_list<Anchor> anchors) {
  anchors_ = std::make_unique<AnchorObjectList>();
  for (const Anchor& anchor : anchors) anchors_->Item(*anchor.control).SetAnchors(anchor.horizontal, anchor.vertical);
  anchors_->SetForm(this);
}

void WizardStep::ReleaseStep() {
  anchors_.reset();
  context_ = ToolContext{};
}

void WizardStep::GoBackTo(int32_t step) {
  Extension().SetShouldContinue(true);
  Extension().SetInputStep(step);
  Hide();
}

void WizardStep::CancelWizard() {
  Extension().SetShouldContinue(false);
  // Unload comes last: a Form_Unload that calls ReleaseStep empties the context, after which
  // Extension() would raise.
  forms::Unload(*this);
}

void WizardStep::Guard(const char* procedure, const std::function<void()>& body, uint32_t line) const {
  try {
    body();
  } catch (...) {
    HandleProcedureError(true, procedure, source_, line);
  }
}

void WizardStep::Inner(const char* procedure, const std::function<void()>& body, uint32_t line) const {
  try {
    body();
  } catch (...) {
    // False marks the error as one to pass on, so that a Guard further out can report it.
    HandleProcedureError(false, procedure, source_, line);
  }
}

void ClearMahalanobisWizardRecords(clsExtension& extension) {
  extension.SetfrmCovReloadParams(nullptr);
  extension.SetfrmCovSourceReturn(nullptr);
  extension.SetfrmGridLayersReturn(nullptr);
  extension.SetStatsSaveCorrelationOptions(nullptr);
  extension.SetStatsSaveCovOptions(nullptr);
  extension.SetStatsSaveInvCovOptions(nullptr);
  extension.SetStatsSaveMeansOptions(nullptr);
  extension.SetStatsSavePearsonOptions(nullptr);
  extension.SetStatsSaveCorrelation(false);
  extension.SetStatsSaveCov(false);
  extension.SetStatsSaveInvCov(false);
  extension.SetStatsSaveMeans(false);
  extension.SetStatsSavePearson(false);
}

}  // namespace quarnel
