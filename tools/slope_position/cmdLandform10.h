#pragma once
// The command "&Landform, 10-Category...": registered and on no menu; the
// 10-class landform tool does not exist yet, so a click only says so.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdLandform10 : public CommandBase {
 public:
  cmdLandform10() : CommandBase("cmdLandform10", 109) {}
  std::string Name() override { return "Dova_Zezar_Landform10"; }
  std::string Caption() override { return "&Landform, 10-Category..."; }
  std::string Message() override { return "Create 10-Category Landform Raster based on Nested TPI and Slope..."; }
  void OnClick() override;
};

}  // namespace quarnel
