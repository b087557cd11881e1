#pragma once
// The menu command "Calculate &TPI Raster...": shows the TPI dialog, runs
// Create_TPI on the request the dialog left in the extension and shows the
// report.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdTPI : public CommandBase {
 public:
  cmdTPI() : CommandBase("cmdTPI", 105) {}
  std::string Name() override { return "Dova_Zezar_TPI"; }
  std::string Caption() override { return "Calculate &TPI Raster..."; }
  std::string Message() override { return "Calculate Topographic Position Index (TPI) Raster..."; }
  void OnClick() override;
};

}  // namespace quarnel
