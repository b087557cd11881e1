/*
 * Holds the tool context from OpenStep until ReleaseStep and runs handler bodies through Guard,
 * which turns any exception into a top-level error report.
 */
#include "tools/import_r/ImportStepDialog.h"

#include "common/ErrorHandling.h"
#include "shell/clsExtension.h"
#include "ui/DialogSupport.h"

namespace quarnel {

clsExtension& ImportStepDialog::Extension() const {
  if (!context_.Extension)
    RaiseError(host::err::ObjectNotSet, "The dialog has no extension", std::string("Quarnel.") + source_);
  return *context_.Extension;
}

void ImportStepDialog::OpenStep(const ToolContext& context) {
  // Set before Load, so that code run by the load can already call Extension().
  context_ = context;
  // A step shown again after an unload loads anew, as on its first showing.
  if (!IsLoaded()) Load();
  Extension().SetInputStep(kImportWizardExit);
  Extension().SetShouldContinue(false);
}

void ImportStepDialog::RegisterAnchors(const std::vector<Anchor>& anchors) {
  anchors_ = std::make_unique<AnchorObjectList>();
  for (const auto& a : anchors) anchors_->Item(*a.control).SetAnchors(a.horizontal, a.vertical);
  anchors_->SetForm(this);
}

// From here until the next OpenStep, Extension() raises its error.
void ImportStepDialog::ReleaseStep() {
  anchors_.reset();
  context_ = ToolContext{};
}

// The body runs at once, before Guard returns, so a lambda may capture the caller's locals by
// reference.
void ImportStepDialog::Guard(const char* procedure, const std::function<void()>& body, uint32_t line) const {
  try {
    body();
  } catch (...) {
    HandleProcedureError(true, procedure, source_, line);
  }
}

void ImportStepDialog::cmdManual_Click() const {
  Guard("cmdManual_Click", [] { OpenUserManual(); });
}

}  // namespace quarnel
