#pragma once
// The loop every wizard command runs: the extension's InputStep names the
// step to show next, starting at 1, and the wizard ends when it reaches the
// wizard's exit value. A step dialog sets ShouldContinue False when it opens,
// so a showing that ends without Next, Back or the last step's OK (Cancel,
// the close box) ends the wizard as well.
//
//   RunWizardLoop(extension, 5, {[&] { ShowStep(*step1, context); },
//                                [&] { ShowStep(*step2, context); }, ...});
//   if (extension.ShouldContinue()) ... the computation ...

#include <cstdint>
#include <functional>
#include <vector>

#include "common/ToolContext.h"
#include "platform/forms/Form.h"

namespace quarnel {

class clsExtension;

// Shows step s with steps[s - 1] until InputStep equals exitStep. A step value
// that is neither a step nor the exit value is error 5 (the loop never shows
// a dialog it does not have). Errors go on to the caller.
void RunWizardLoop(clsExtension& extension, int32_t exitStep, const std::vector<std::function<void()>>& steps);

// What a wizard's step does when shown: the dialog takes the tool context
// through ArcApplication, which rebuilds it, and is shown modally.
template <class Dialog>
void ShowWizardStep(Dialog& dialog, const ToolContext& context) {
  dialog.ArcApplication(context);
  dialog.Show(forms::vbModal);
}

}  // namespace quarnel
