// The wizard loop against steps that act as step dialogs do: each showing
// starts with ShouldContinue False and InputStep at the exit value, then the
// "user" moves on, back, or leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ErrorHandling.h"
#include "shell/WizardLoop.h"
#include "shell/clsExtension.h"

namespace {

using quarnel::clsExtension;

// A user's answer at one showing: the step to go to (0 leaves with
// ShouldContinue False, as Cancel or the close box do).
struct Script {
  std::vector<int32_t> answers;
  size_t next = 0;
};

std::vector<int32_t> RunScripted(int32_t exitStep, int32_t stepCount, Script& script, clsExtension& ext) {
  std::vector<int32_t> shown;
  std::vector<std::function<void()>> steps;
  for (int32_t s = 1; s <= stepCount; ++s) {
    steps.emplace_back([&, s] {
      shown.push_back(s);
      ext.SetInputStep(exitStep);
      ext.SetShouldContinue(false);
      const int32_t answer = script.answers.at(script.next++);
      if (answer == 0) return;
      ext.SetShouldContinue(true);
      ext.SetInputStep(answer);
    });
  }
  quarnel::RunWizardLoop(ext, exitStep, steps);
  return shown;
}

TEST(WizardLoop, ShowsTheStepsInTheOrderTheUserMovesThroughThem) {
  struct Case {
    const char* what;
    int32_t exitStep;
    int32_t stepCount;
    std::vector<int32_t> answers;
    std::vector<int32_t> shown;
    bool shouldContinue;
  } cases[] = {
      {"straight through", 5, 4, {2, 3, 4, 5}, {1, 2, 3, 4}, true},
      {"back twice", 5, 4, {2, 1, 2, 3, 2, 3, 4, 5}, {1, 2, 1, 2, 3, 2, 3, 4}, true},
      {"back from the last step", 5, 4, {2, 3, 4, 3, 4, 5}, {1, 2, 3, 4, 3, 4}, true},
      {"cancel at step 1", 5, 4, {0}, {1}, false},
      {"cancel at step 3", 5, 4, {2, 3, 0}, {1, 2, 3}, false},
      {"three-step wizard", 4, 3, {2, 3, 4}, {1, 2, 3}, true},
      {"two-step wizard, closed at step 2", 3, 2, {2, 0}, {1, 2}, false},
  };
  for (const Case& c : cases) {
    clsExtension ext;
    Script script{c.answers};
    EXPECT_EQ(RunScripted(c.exitStep, c.stepCount, script, ext), c.shown) << c.what;
    EXPECT_EQ(ext.InputStep(), c.exitStep) << c.what;
    EXPECT_EQ(ext.ShouldContinue(), c.shouldContinue) << c.what;
    EXPECT_EQ(script.next, c.answers.size()) << c.what;
  }
}

TEST(WizardLoop, AStepLeftWithoutContinuingEndsTheWizardWhateverStepItNamed) {
  // A step that names step 2 but leaves ShouldContinue False (a closed window
  // after a Back that failed half-way) still ends the wizard.
  clsExtension ext;
  int shows = 0;
  quarnel::RunWizardLoop(ext, 5,
                         {[&] {
                            ++shows;
                            ext.SetShouldContinue(false);
                            ext.SetInputStep(2);
                          },
                          [&] { FAIL() << "step 2 must not show"; }});
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(ext.InputStep(), 5);
}

TEST(WizardLoop, AStepValueOutsideTheWizardIsAnErrorNotAShowing) {
  for (int32_t bad : {0, 4, -1}) {
    clsExtension ext;
    try {
      quarnel::RunWizardLoop(ext, 5,
                             {[&] {
                                ext.SetShouldContinue(true);
                                ext.SetInputStep(bad);
                              },
                              [] {}, [] {}});
      ADD_FAILURE() << "no error for step " << bad;
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, 5) << bad;
      EXPECT_NE(std::string(e.description).find(std::to_string(bad)), std::string::npos) << e.description;
    }
  }
}

}  // namespace
