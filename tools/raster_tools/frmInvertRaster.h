#pragma once
// The invert dialog " Invert Raster Parameters:": a raster band of the map,
// an optional constant added to every cell before it is inverted, and the
// output raster. Its OK leaves an InvertRequest in frmInvertReturn.

#include <memory>
#include <vector>

#include "tools/raster_tools/RasterToolRequests.h"
#include "ui/raster_output/RasterToolDialogOf.h"

namespace host {
class RasterBand;
}

namespace quarnel {

class frmInvertRaster : public RasterToolDialogOf<InvertRequest> {
 public:
  frmInvertRaster();

  void ArcApplication(const ToolContext& context);

  forms::Label lblLayer;
  forms::ComboBox cbxLayers;
  forms::CheckBox chkAdd;
  forms::TextBox txtAdd;
  forms::Label lblAdd;

 protected:
  std::vector<Anchor> Anchors() override;
  void CheckEnable() override;

 private:
  void cmdOK_Click();
};

}  // namespace quarnel
