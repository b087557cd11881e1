#pragma once
// The menu command "Topographic Position, &6-Category...": shows the 6-class
// dialog, runs the 6-class slope-position classification on the request the
// dialog left in the extension and shows the report.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdSlope6 : public CommandBase {
 public:
  cmdSlope6() : CommandBase("cmdSlope6", 108) {}
  std::string Name() override { return "Dova_Zezar_Slope6"; }
  std::string Caption() override { return "Topographic Position, &6-Category..."; }
  std::string Message() override { return "Create 6-Category Topographic Position Raster based on TPI and Slope..."; }
  void OnClick() override;
};

}  // namespace quarnel
