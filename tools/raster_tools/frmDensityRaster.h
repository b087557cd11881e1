#pragma once
// The density dialog " Density Raster Parameters:": a band of a categorical
// raster that has an attribute table, one text or numeric field of that
// table, one of its values (the category), the circle's radius in cells,
// the strict NoData option and the output raster. Its OK turns the category
// into the raster values that carry it and leaves a DensityRequest in
// frmDensityReturn.

#include <memory>
#include <string>
#include <vector>

#include "tools/raster_tools/RasterToolRequests.h"
#include "ui/raster_output/RasterToolDialogOf.h"

namespace host {
class Field;
class RasterBand;
}  // namespace host

namespace quarnel {

class frmDensityRaster : public RasterToolDialogOf<DensityRequest> {
 public:
  frmDensityRaster();

  // Fills the dialog from the map and the remembered settings.
  void ArcApplication(const ToolContext& context);

  forms::Label lblRasters;
  forms::ListBox lbxLayers;
  forms::Label lblRasterFields;
  forms::ListBox lbxFields;
  forms::Label lblValue;
  forms::ComboBox cbxValue;
  forms::Image imgNbrHoodBack;
  forms::Label lblNbrHoodSize;
  forms::TextBox txtCells;
  forms::Label lblCells;
  forms::CheckBox chkNull;

 protected:
  std::vector<Anchor> Anchors() override;
  void CheckEnable() override;
  void ReleaseOwnState() override;

 private:
  void lbxLayers_Click();
  void lbxFields_Click();
  void cmdOK_Click();
  bool FieldIsText(int32_t row) const;

  std::vector<std::string> LayerTexts;
  std::vector<std::shared_ptr<host::Field>> FieldList;
  std::vector<double> NumericValues;  // behind rows 1 ... of cbxValue
};

}  // namespace quarnel
