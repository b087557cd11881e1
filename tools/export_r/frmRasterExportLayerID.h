#pragma once
// " Select Raster and Feature Layers to Export:": the template raster, the
// rasters to export, the feature rows (a polygon layer and a numeric field
// each), the clip layer, the table format and the output folder. OK stores
// the ExportRequest in the extension.

#include <memory>
#include <string>
#include <vector>

#include "common/ToolContext.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "tools/export_r/ExportRequest.h"
#include "ui/AnchorObjectList.h"

namespace host {
class FeatureLayer;
class RasterBand;
}  // namespace host

namespace quarnel {

// The source of the errors the raster export dialog raises.
inline constexpr const char* kRasterExportLayerIDSource = "...Form = frmRasterExportLayerID";

class clsExtension;

class frmRasterExportLayerID : public forms::Form {
 public:
  frmRasterExportLayerID();

  void ArcApplication(const ToolContext& context);
  std::shared_ptr<ExportRequest> ReturnArray() const { return pReturnArray; }
  void CheckEnable();
  void FillFeatureClassListbox();

  forms::TextBox txtMessage;
  forms::Image imgBackTop;
  forms::Label lblLayer;
  forms::ComboBox cbxTemplate;
  forms::Label lblAdditional;
  forms::ListBox lbxLayers;
  forms::Label lblShapefiles;
  forms::ListBox lbxFeatureClasses;
  forms::CommandButton cmdAdd;
  forms::CommandButton cmdDelete;
  forms::CommandButton cmdClearAll;
  forms::CheckBox chkAddCombined;
  forms::Image imgClip;
  forms::CheckBox chkClipData;
  forms::ComboBox cbxClipLayer;
  forms::Image imgBackBottom;
  forms::Label lblOutputName;
  forms::Label lblFormat;
  forms::ComboBox cbxFormat;
  forms::Label lblFolder;
  forms::TextBox txtOutput;
  forms::CommandButton cmdGetWorkspace;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgCornerBars;
  forms::CommonDialog cdlg;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  // The export dialog itself (this file's part).
  void cbxTemplate_Click();
  void lbxLayers_Click();
  // Feature rows, clip, format, folder, Manual and Cancel.
  void cmdAdd_Click();
  void cmdDelete_Click();
  void cmdClearAll_Click();
  void cmdGetWorkspace_Click();
  void cmdManual_Click();
  void cmdCancel_Click();
  void CheckEnableHandler(const char* procedure);
  // OK: the request and its checks.
  void cmdOK_Click();

  clsExtension& Extension() const;

  ToolContext context_;
  std::string strSelectedName;
  std::vector<std::shared_ptr<host::RasterBand>> pAllBands;
  std::vector<std::string> pAllBandNames;
  std::vector<std::shared_ptr<host::RasterBand>> pTemplateBands;
  std::vector<std::string> pTemplateNames;
  std::vector<std::shared_ptr<host::RasterBand>> pExportBands;
  std::vector<std::string> pExportBandNames;
  std::vector<ExportFeatureRow> pFeatureRows;
  std::vector<std::shared_ptr<host::FeatureLayer>> pClipLayers;
  std::shared_ptr<ExportRequest> pReturnArray;
  std::unique_ptr<AnchorObjectList> anchors_;
};

}  // namespace quarnel
