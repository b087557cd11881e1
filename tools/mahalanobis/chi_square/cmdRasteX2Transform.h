#pragma once
// The menu command "&Chi-Square Raster Transform...": the chi-square dialog,
// then RasterChiSquareTransform on the request it left in the extension, then
// the report, the clearing of the request and the document update.

#include "shell/CommandBase.h"

namespace quarnel {

class cmdRasteX2Transform : public CommandBase {
 public:
  cmdRasteX2Transform() : CommandBase("cmdRasterChiSquareTransform", 113) {}
  std::string Name() override { return "Raster_ChiSquare_Transform"; }
  std::string Caption() override { return "&Chi-Square Raster Transform..."; }
  std::string Message() override { return "Apply Chi-Square transformation to convert raster values to P-values..."; }
  void OnClick() override;
};

}  // namespace quarnel
