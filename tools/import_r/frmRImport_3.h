#pragma once
// Step 3 of the import wizard, " Classify Land Facets, Step 3 of 4:": one
// row per R variable (at most ten) in which the user picks the raster band,
// raster or polygon layer (and its numeric field) that holds the variable on
// the map. Next and Back leave an ImportStep3Result in frmImportStep3Return.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Lists.h"
#include "platform/forms/TextControls.h"
#include "tools/import_r/ImportStepDialog.h"

namespace quarnel {

struct ImportStep3Result;

// The rows the dialog has; variables beyond them get none.
inline constexpr int32_t kVariableRows = 10;

// The label of a variable from its name in the Centroids, Bin Widths, Params
// and Eval Points files: the Centroids name, and " [aka ...]" with the other
// names that differ from every name before them (letter case ignored).
std::string VariableLabel(const std::string& c, const std::string& b, const std::string& p, const std::string& e);

class frmRImport_3 : public ImportStepDialog {
 public:
  // One variable's row; its controls are named with the row's number.
  struct VariableRow {
    VariableRow(forms::Form* form, int32_t k);
    forms::Label lblVar;
    forms::Label lblVarTrueName;
    forms::ComboBox cbxLayers;
    forms::Label lblAttField;
    forms::ComboBox cbxFields;
  };

  frmRImport_3();

  // Rebuilds the rows from step 2's files and the map, preselects a layer
  // in each row by name and restores the choices of an earlier Next or Back.
  void ArcApplication(const ToolContext& context);
  // The layer-list index to preselect in row (1 to 10): the first entry
  // whose short name holds the row's label, letter case ignored; 0 when none.
  int32_t ReturnPossibleListIndex(int32_t row) const;

  VariableRow& Row(int32_t k) { return *rows_.at(static_cast<size_t>(k - 1)); }

  forms::Label lblStart;
  forms::Image imgBack;
  forms::CommandButton cmdBack;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void BuildEntries();
  void LayOut(int32_t shownRows);
  void LayerChosen(int32_t k);  // cbxLayers<k>_Click
  void CheckEnable();
  void PrefillDialog();
  std::shared_ptr<ImportStep3Result> BuildResult();
  bool IsPolygonEntry(int32_t index) const;
  void cmdOK_Click();
  void cmdBack_Click();
  void cmdCancel_Click();

  std::vector<std::unique_ptr<VariableRow>> rows_;
  int32_t lngVariableCount = 0;
  std::vector<std::string> pVariableLabels;
  std::vector<std::string> pLayerListTexts;
  std::vector<std::shared_ptr<os::Object>> pLayerListObjects;
  std::vector<std::string> pLayerShortNames;
};

}  // namespace quarnel
