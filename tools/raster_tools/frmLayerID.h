#pragma once
// The diversity dialog " Shannon's Index Parameters:": a raster band of the
// map, the circle's radius in cells, the strict NoData option and the output
// raster. Its OK leaves a DiversityRequest in frmLayerIDReturn.

#include <memory>
#include <vector>

#include "tools/raster_tools/RasterToolRequests.h"
#include "ui/raster_output/RasterToolDialogOf.h"

namespace host {
class RasterBand;
}

namespace quarnel {

class frmLayerID : public RasterToolDialogOf<DiversityRequest> {
 public:
  frmLayerID();

  void ArcApplication(const ToolContext& context);

  forms::Label lblLayer;
  forms::ListBox lbxLayers;
  forms::Label lblNbrHoodSize;
  forms::TextBox txtCells;
  forms::Label lblCells;
  forms::CheckBox chkNull;

 protected:
  std::vector<Anchor> Anchors() override;
  void CheckEnable() override;

 private:
  void cmdOK_Click();
};

}  // namespace quarnel
