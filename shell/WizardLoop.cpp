/*
 * Runs wizard steps by number; the number lives in the extension, where a step changes it while
 * shown.
 */
#include "shell/WizardLoop.h"

#include <string>

#include "common/ErrorHandling.h"
#include "shell/clsExtension.h"

namespace quarnel {

void RunWizardLoop(clsExtension& extension, int32_t exitStep, const std::vector<std::function<void()>>& steps) {
  extension.SetInputStep(1);
  int32_t step = 1;
  while (step != exitStep) {
    if (step < 1 || step > static_cast<int32_t>(steps.size()))
      RaiseError(host::err::InvalidArgument, "The wizard has no step " + std::to_string(step), "Quarnel.WizardLoop");
    steps[static_cast<size_t>(step - 1)]();
    // Must precede the InputStep read, so that a cancelled step overrides any step number it had
    // set.
    if (!extension.ShouldContinue()) extension.SetInputStep(exitStep);
    step = extension.InputStep();
  }
}

}  // namespace quarnel
