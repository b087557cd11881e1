#pragma once
// The menu command "&Invert Raster...": the invert dialog, then InvertRaster on the request it left in the extension,
// then the report; the command ends once the request is cleared.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdInvert : public CommandBase {
 public:
  cmdInvert() : CommandBase("cmdInvert", 103) {}
  std::string Name() override { return "Shannon_Invert"; }
  std::string Caption() override { return "&Invert Raster..."; }
  std::string Message() override { return "Mathematically invert raster dataset..."; }
  void OnClick() override;
};

}  // namespace quarnel
