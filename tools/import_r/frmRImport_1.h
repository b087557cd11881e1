#pragma once
// Step 1 of the import wizard, " Classify Land Facets, Step 1 of 4:": the
// category to classify (a raster band with an attribute table, one of its
// fields and one value of it), the land-facet output raster and the optional
// table of per-cell cluster statistics. Next checks them and leaves an
// ImportStep1Result in frmImportStep1Return.

#include <memory>
#include <string>
#include <vector>

#include "common/UnlistedRasters.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "tools/import_r/ImportStepDialog.h"

namespace host {
class Field;
class Layer;
class RasterBand;
class Table;
}  // namespace host

namespace quarnel {

struct ImportStep1Result;

class frmRImport_1 : public ImportStepDialog {
 public:
  frmRImport_1();

  // Rebuilds the lists and defaults and restores the choices of an earlier Next.
  void ArcApplication(const ToolContext& context);

  forms::TextBox txtMessage;
  forms::Label lblRasters;
  forms::Label lblRasterFields;
  forms::ListBox lbxLayers;
  forms::ListBox lbxFields;
  forms::Label lblValue;
  forms::ComboBox cbxValue;
  forms::Label lblOutputVuzaZurido;
  forms::Label lblFormat;
  forms::ComboBox cbxFormat;
  forms::Label lblOutputName;
  forms::TextBox txtOutput;
  forms::CommandButton cmdGetWorkspace;
  forms::CheckBox chkAddTable;
  forms::ComboBox cbxFormat2;
  forms::TextBox txtOutput2;
  forms::CommandButton cmdOutput2;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::CommonDialog cdlg;
  forms::Image imgBackTop;
  forms::Image imgParamsBack;
  forms::Image imgBackBottom;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void CheckEnable();
  void ListRasterBands();
  UnlistedRasters unlisted_;  // the rasters ListRasterBands leaves out
  void ProposeOutputs();
  void Restore(const ImportStep1Result& earlier);
  void lbxLayers_Click();
  void lbxFields_Click();
  void cmdGetWorkspace_Click();
  void cmdOutput2_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  // Next's steps; false after a refusal (its message shown).
  bool TakeCategory(ImportStep1Result& result);
  bool TakeTable(ImportStep1Result& result);

  std::shared_ptr<host::Table> SelectedTable();

  std::vector<std::shared_ptr<host::RasterBand>> pRasterBands;
  std::vector<std::string> pRasterNames;
  std::vector<std::shared_ptr<host::Field>> pFieldList;
  std::vector<double> dblCategoryValues;
  std::vector<std::string> pFormatKeys;
  std::vector<std::string> pFormatExtensions;
  std::string strOutputFolder;
  std::string strOutputName;
  std::shared_ptr<ImportStep1Result> pReturnArray;
  std::vector<std::shared_ptr<host::Layer>> rasterLayers_;
};

}  // namespace quarnel
