#pragma once
// The menu command "Topographic Position, &3-Category...": shows the 3-class
// dialog, runs the 3-class slope-position classification on the request the
// dialog left in the extension and shows the report.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdSlope3 : public CommandBase {
 public:
  cmdSlope3() : CommandBase("cmdSlope3", 106) {}
  std::string Name() override { return "Dova_Zezar_Slope3"; }
  std::string Caption() override { return "Topographic Position, &3-Category..."; }
  std::string Message() override { return "Create 3-Category Topographic Position Raster based on TPI..."; }
  void OnClick() override;
};

}  // namespace quarnel
