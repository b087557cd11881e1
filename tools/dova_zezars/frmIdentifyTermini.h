#pragma once
// The termini dialog " Identify Termini Polygons:": the analysis band and its
// threshold, the polygon layer of the two wildland blocks, the relative size
// threshold and the output shapefile. Its OK remembers the settings and
// leaves a TerminiRequest in frmTerminiResponse.

#include <memory>
#include <string>
#include <vector>

#include "common/ToolContext.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TextControls.h"
#include "tools/dova_zezars/TerminiRequest.h"
#include "ui/AnchorObjectList.h"

namespace host {
class FeatureLayer;
class RasterBand;
}  // namespace host

namespace quarnel {

class clsExtension;

class frmIdentifyTermini : public forms::Form {
 public:
  frmIdentifyTermini();

  void ArcApplication(const ToolContext& context);
  // OK is enabled while every list and box but the analysis threshold shows
  // a text and both lists hold a real entry.
  void CheckEnable();

  forms::RichTextBox txtMessage;
  forms::Label lblLayer;
  forms::ComboBox cbxLayers;
  forms::Label lblDataThreshold;
  forms::TextBox txtDataThreshold;
  forms::Label lblPolygons;
  forms::ComboBox cbxPolygons;
  forms::Label lblThreshold;
  forms::TextBox txtThreshold;
  forms::Label lblOutputName;
  forms::TextBox txtOutput;
  forms::CommandButton cmdGetWorkspace;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgBackTop;
  forms::Image imgParamsBack;
  forms::Image imgCornerBars;
  forms::CommonDialog cdlg;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void FillLists();
  void CheckEnableHandler(const char* procedure);
  void cmdGetWorkspace_Click();
  void cmdManual_Click();
  void cmdCancel_Click();
  void cmdOK_Click();
  // Message 5 and what follows it; the dialog stays open either way.
  // `path` is the typed output path, taken from the working folder.
  void OfferToDeleteExisting(host::FeatureWorkspace& workspace, const std::string& baseName, const std::string& path);
  clsExtension& Extension() const;

  ToolContext context_;
  std::string selectedName_;
  // Parallel to the entries of cbxLayers and cbxPolygons; the placeholder
  // of an empty wildland list has no element.
  std::vector<std::shared_ptr<host::RasterBand>> bandList_;
  std::vector<std::string> bandTexts_;
  std::vector<std::shared_ptr<host::FeatureLayer>> blockLayers_;
  std::vector<std::string> blockNames_;
  std::unique_ptr<AnchorObjectList> anchors_;
};

}  // namespace quarnel
