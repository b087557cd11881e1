#pragma once
// The chi-square dialog " Chi-Square Transformation Parameters:": a raster
// band of squared Mahalanobis distances, the degrees of freedom and the
// output raster. Its OK leaves a ChiSquareRequest in frmChiSquareRasterReturn.

#include <memory>
#include <optional>
#include <vector>

#include "tools/mahalanobis/chi_square/ChiSquareRequest.h"
#include "ui/raster_output/RasterToolDialogOf.h"

namespace host {
class RasterBand;
}

namespace quarnel {

class frmChiSquareRaster : public RasterToolDialogOf<ChiSquareRequest> {
 public:
  frmChiSquareRaster();

  void ArcApplication(const ToolContext& context);

  forms::Label lblLayer;
  forms::ComboBox cbxLayers;
  forms::TextBox txtDF;
  forms::Label lblAdd;

  // The degrees of freedom a text gives: a number rounded half to even,
  // when that is a 32-bit integer of 1 or more.
  static std::optional<int32_t> DegreesOfFreedom(const std::string& text);

 protected:
  std::vector<Anchor> Anchors() override;
  void CheckEnable() override;

 private:
  void cmdOK_Click();
  // The list row of the band: the chosen entry, or the entry whose text was typed.
  int32_t ChosenRow();
};

}  // namespace quarnel
