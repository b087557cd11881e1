#pragma once
// What the step dialogs of the statistics and Mahalanobis wizards share:
// the tool context the command hands them once, their extension, the anchor
// list Form_Load fills, placement on the screen and the top-level error
// handler every handler runs in.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "common/ToolContext.h"
#include "platform/forms/Form.h"
#include "ui/AnchorObjectList.h"

namespace forms {
class Control;
}

namespace quarnel {

class clsExtension;

class WizardStep : public forms::Form {
 protected:
  struct Anchor {
    forms::Control* control;
    int32_t horizontal, vertical;
  };

  WizardStep(const char* formName, const char* source) : forms::Form(formName), source_(source) {}

  // The context's extension; error 91 before the context was handed over.
  clsExtension& Extension() const;
  const ToolContext& Context() const { return context_; }
  void KeepContext(const ToolContext& context) { context_ = context; }

  // Topmost, centred across, its top a third of the way down less a third of
  // its own height.
  void PlaceStep();
  // Registers the anchors in order, then follows the form's resizes.
  void RegisterAnchors(std::initializer_list<Anchor> anchors);
  // Drops the anchors and the context (Form_Unload).
  void ReleaseStep();

  // What Back and Cancel do on a step that keeps no record of its own: the
  // wizard goes on at `step` and this step hides; the wizard ends and this
  // step unloads.
  void GoBackTo(int32_t step);
  void CancelWizard();

  // Runs body; an error is reported at the top level under the procedure,
  // with the caller's line where the error carries none.
  void Guard(const char* procedure, const std::function<void()>& body, uint32_t line = __builtin_LINE()) const;
  // Runs body; an error goes on to the caller with the procedure's line.
  void Inner(const char* procedure, const std::function<void()>& body, uint32_t line = __builtin_LINE()) const;

 private:
  const char* source_;
  ToolContext context_;
  std::unique_ptr<AnchorObjectList> anchors_;
};

// Clears what a run of either Mahalanobis wizard, finished or abandoned,
// leaves in the extension; the Spearman choice belongs to the statistics
// wizard and stays.
void ClearMahalanobisWizardRecords(clsExtension& extension);

}  // namespace quarnel
