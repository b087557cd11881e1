#pragma once
// The menu command "Topographic Position, &4-Category...": shows the 4-class
// dialog, runs the 4-class slope-position classification on the request the
// dialog left in the extension and shows the report.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdSlope4 : public CommandBase {
 public:
  cmdSlope4() : CommandBase("cmdSlope4", 107) {}
  std::string Name() override { return "Dova_Zezar_Slope4"; }
  std::string Caption() override { return "Topographic Position, &4-Category..."; }
  std::string Message() override { return "Create 4-Category Topographic Position Raster based on TPI and Slope..."; }
  void OnClick() override;
};

}  // namespace quarnel
