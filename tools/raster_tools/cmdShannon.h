#pragma once
// The menu command "&Shannon's Index...": the diversity dialog, then CreateDiversityRaster on the request it left in
// the extension, then the report.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdShannon : public CommandBase {
 public:
  cmdShannon() : CommandBase("cmdShannon", 101) {}
  std::string Name() override { return "Shannon"; }
  std::string Caption() override { return "&Shannon's Index..."; }
  std::string Tooltip() override { return "Shannon's Index"; }
  std::string Message() override { return "Calculate Shannon's Index for a Raster..."; }
  void OnClick() override;
};

}  // namespace quarnel
