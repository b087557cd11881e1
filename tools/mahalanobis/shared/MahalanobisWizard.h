#pragma once
// The run every statistics and Mahalanobis wizard command makes: one dialog
// per step, made and handed the tool context in step order, shown by the
// wizard loop, and unloaded in step order once the loop ends.
//
//   MahalanobisWizard<frmCovSource, frmGridLayers> wizard(context);
//   if (!wizard.Run(kRasterWizardExit)) return;

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "common/ToolContext.h"
#include "platform/forms/Form.h"
#include "shell/WizardLoop.h"
#include "shell/clsExtension.h"

namespace quarnel {

template <class... Steps>
class MahalanobisWizard {
 public:
  explicit MahalanobisWizard(const ToolContext& context)
      : extension_(*context.Extension), steps_{MakeStep<Steps>(context)...} {}

  template <class Step>
  Step& Get() const {
    return *std::get<std::shared_ptr<Step>>(steps_);
  }

  // Shows the steps until InputStep reaches exitStep; afterStep(s), when
  // given, runs after each showing of step s (1-based), before the loop reads
  // ShouldContinue and InputStep. Unloads every step, then tells whether the
  // wizard ended with its last step's OK. Errors go on to the caller with the
  // steps still loaded.
  bool Run(int32_t exitStep, const std::function<void(int32_t)>& afterStep = {}) {
    std::vector<std::function<void()>> shows;
    int32_t number = 0;
    std::apply(
        [&](auto&... step) {
          (shows.push_back([&step, &afterStep, shown = ++number] {
            step->Show(forms::vbModal);
            if (afterStep) afterStep(shown);
          }),
           ...);
        },
        steps_);
    RunWizardLoop(extension_, exitStep, shows);
    std::apply([](auto&... step) { (forms::Unload(*step), ...); }, steps_);
    return extension_.ShouldContinue();
  }

 private:
  template <class Step>
  static std::shared_ptr<Step> MakeStep(const ToolContext& context) {
    auto step = forms::MakeForm<Step>();
    step->ArcApplication(context);
    return step;
  }

  clsExtension& extension_;
  std::tuple<std::shared_ptr<Steps>...> steps_;
};

}  // namespace quarnel
