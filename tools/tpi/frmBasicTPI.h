#pragma once
// The TPI dialog " Topographic Position Index Parameters:": the DEM layer or
// band, the TPI type, the neighbourhood, the NoData option, the output
// format and path. Its OK checks the inputs, remembers the settings in the
// extension and leaves a TPIRequest in frmTPIReturn.

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "shell/ToolContext.h"
#include "tools/tpi/TPIRequest.h"
#include "ui/AnchorObjectList.h"

namespace host {
class RasterBand;
}

namespace quarnel {

class frmBasicTPI : public forms::Form {
 public:
  frmBasicTPI();

  // Fills the dialog from the map and the remembered settings.
  void ArcApplication(const ToolContext& context);
  // The record the last accepted OK built; null before and after Cancel.
  std::shared_ptr<TPIRequest> ReturnArray() const { return returnArray_; }
  void CheckEnable();

  forms::TextBox txtMessage;
  forms::Label lblLayer;
  forms::ComboBox cbxLayers;
  forms::Label lblSelTPIType;
  forms::ComboBox cbxTPIOption;
  forms::Label lblNbrOptions;
  forms::Label lblNbrhoodShape;
  forms::ComboBox cbxNbrHoodType;
  forms::Label lblNbrhoodSizeUnits;
  forms::ComboBox cbxSizeUnits;
  forms::Label lblParam1;
  forms::Label lblParam2;
  forms::Label lblParam3;
  forms::TextBox txtNbr1;
  forms::TextBox txtNbr2;
  forms::TextBox txtNbr3;
  forms::CheckBox chkNull;
  forms::Label lblFormat;
  forms::ComboBox cbxFormat;
  forms::Label lblOutputName;
  forms::TextBox txtOutput;
  forms::CommandButton cmdGetWorkspace;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgBackTop;
  forms::Image imgNbrhoodParams;
  forms::Image imgParamsBack;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& cancel) override;

 private:
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdManual_Click();
  void cmdGetWorkspace_Click();
  void CheckEnableHandler(const char* procedure);

  ToolContext context_;
  std::string SelectedLayerName;
  std::vector<std::shared_ptr<host::RasterBand>> BandList;
  std::vector<std::string> FormatCodes;
  std::vector<std::string> FormatExtensions;
  std::string OutputFolder;
  std::unique_ptr<AnchorObjectList> anchors_;
  std::shared_ptr<TPIRequest> returnArray_;
};

}  // namespace quarnel
