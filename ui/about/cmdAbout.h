#pragma once
// The menu's "&About Brimwold Tools..." command: opens the about box.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdAbout : public CommandBase {
 public:
  cmdAbout() : CommandBase("cmdAbout", 102) {}
  std::string Name() override { return "Dova_Zezar_About"; }
  std::string Caption() override { return "&About Brimwold Tools..."; }
  std::string Message() override { return "About the Brimwold Tools..."; }
  void OnClick() override;
};

}  // namespace quarnel
