#pragma once
// The menu command "Calculate &Density Surface...": the density dialog, then CreateDensityRaster on the request it left
// in the extension, then the report.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdDensity : public CommandBase {
 public:
  cmdDensity() : CommandBase("cmdDensity", 104) {}
  std::string Name() override { return "Dova_Zezar_Density"; }
  std::string Caption() override { return "Calculate &Density Surface..."; }
  std::string Message() override {
    return "Generate raster showing density of a particular value in a neighborhood...";
  }
  void OnClick() override;
};

}  // namespace quarnel
