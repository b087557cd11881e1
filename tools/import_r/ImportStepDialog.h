#pragma once
// What the four steps of the import wizard share: the tool context each
// showing hands them, their extension, the anchors Form_Load registers, the
// Manual button, and the top-level error handler every handler runs in.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ToolContext.h"
#include "platform/forms/Form.h"
#include "ui/AnchorObjectList.h"
#include "ui/DialogSupport.h"

namespace forms {
class Control;
}

namespace quarnel {

class clsExtension;

// The extension's InputStep value that ends the import wizard.
inline constexpr int32_t kImportWizardExit = 5;

class ImportStepDialog : public forms::Form {
 protected:
  struct Anchor {
    forms::Control* control;
    int32_t horizontal, vertical;
  };

  ImportStepDialog(const char* formName, const char* source) : forms::Form(formName), source_(source) {}

  // The extension of the context; error 91 before the first ArcApplication.
  clsExtension& Extension() const;
  const ToolContext& Context() const { return context_; }
  // Loads the form if it is not loaded, keeps the context and sets InputStep to the exit value and ShouldContinue
  // False, so that closing the window ends the wizard.
  void OpenStep(const ToolContext& context);
  // Registers the anchors in order and then follows the form's resizes.
  void RegisterAnchors(const std::vector<Anchor>& anchors);
  // Drops the anchors and the context (Form_Unload).
  void ReleaseStep();

  // Runs body; an error is reported at top level under procedure's name,
  // with the caller's line where the error carries none.
  void Guard(const char* procedure, const std::function<void()>& body, uint32_t line = __builtin_LINE()) const;
  void cmdManual_Click() const;

  const char* Source() const { return source_; }

 private:
  const char* source_;
  ToolContext context_;
  std::unique_ptr<AnchorObjectList> anchors_;
};

}  // namespace quarnel
