#pragma once
// The variables step of two wizards: step 2 of the statistics matrices
// wizard (mode 1, "Matrix Variables [Step 2 of 3]:") and of the distances-
// at-points wizard (mode 2, "Mahalanobis Variables [Step 2 of 3]:"). The
// user adds raster layers or bands and polygon layers with one numeric
// field, orders them and chooses exact or interpolated cell values; Next
// checks their spatial references and leaves a VariablesResult in
// frmGridLayersReturn. In mode 2 a third tab shows the variable order of the
// covariance table chosen in step 1, and Next needs exactly as many
// variables.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Lists.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/TextControls.h"
#include "tools/mahalanobis/shared/WizardRecords.h"
#include "tools/mahalanobis/shared/WizardStep.h"

namespace host {
class Application;
class Field;
class MapDocument;
}  // namespace host

namespace quarnel {

// The wizard modes of the step (ToolContext::WizardMode).
inline constexpr int32_t kStatisticsWizard = 1;
inline constexpr int32_t kPointsWizard = 2;
inline constexpr int32_t kRasterWizard = 3;  // the Mahalanobis raster wizard's frmGridLayers

class frmGridLayersBasic : public WizardStep {
 public:
  frmGridLayersBasic();

  // Set once per run, before the wizard shows its first step.
  void ArcApplication(const ToolContext& context);
  void BuildAvailableLists();
  void BuildSelectedList(int32_t row);
  // Mode 2: the variables of the covariance table and the means beside them.
  void FillVariableOrder(const MatrixTablesRecord& tables);
  // The chosen variables, in order.
  const MahalVariableList& SelectedVariables() const { return selectedVariables_; }
  int32_t CovarianceVariableCount() const { return covarianceVariableCount_; }

  forms::RichTextBox txtMessage;
  forms::Image imgBackTop;
  forms::TabStrip TabStrip1;
  forms::Frame Frame1;
  forms::Label lblPolygon;
  forms::Label lblField;
  forms::ListBox lbxPolygonThemes;
  forms::ListBox lbxFields;
  forms::ListBox lbxSingleBandLayers;
  forms::TextBox txtFields;
  forms::CommandButton cmdRemove;
  forms::CommandButton cmdAdd;
  forms::Label lblSelected;
  forms::ListBox lbxSelected;
  forms::CommandButton cmdShiftAllUp;
  forms::CommandButton cmdShiftUp;
  forms::CommandButton cmdShiftDown;
  forms::CommandButton cmdShiftAllDown;
  forms::Image imgBackChoices;
  forms::OptionButton optExact;
  forms::Image imgIcon;
  forms::OptionButton optNeighborhood;
  forms::CommandButton cmdBack;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdOK;
  forms::Image imgCornerBars;

 protected:
  frmGridLayersBasic(const char* formName, const char* source);

  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& cancel) override;

  virtual void cmdOK_Click();
  void CheckEnable();
  void TabStrip1_Click();
  // The spatial-reference boxes of Next or OK: a variable without a known
  // reference; with `compareVariables` variables in different references;
  // with `compareSource` a variable in another reference than the point or
  // category source of the first step. `forSurface` words the boxes for the
  // Mahalanobis raster. False (and no variables record) when a reference is
  // missing or the user stops.
  bool ConfirmReferences(bool compareSource, bool compareVariables, bool forSurface);
  // The box's answer: MessageBoxResponse after a modal frmMsgBox.
  int32_t AskBox(int32_t layout, const std::string& caption, const std::string& message);

  std::shared_ptr<host::MapDocument> MapDocument;
  std::shared_ptr<host::Application> HostApplication;
  int32_t WizardMode = 0;

 private:
  // A raster or polygon layer the user may add: its object, its index among
  // its kind, and whether it is still available.
  struct VariableCandidate {
    std::shared_ptr<os::Object> object;
    int32_t index = 0;
    bool available = true;
  };

  void lbxPolygonThemes_Click();
  void cmdAdd_Click();
  void cmdRemove_Click();
  void Shift(const char* procedure, int32_t (*place)(int32_t row, int32_t count));
  void cmdBack_Click();
  void cmdCancel_Click();
  std::string Instructions() const;

  std::vector<VariableCandidate> RasterCandidates;
  std::vector<std::string> RasterNames;
  std::vector<VariableCandidate> PolygonCandidates;
  std::vector<std::shared_ptr<host::Field>> FieldObjects;
  std::vector<int32_t> FieldIndexes;
  std::vector<int32_t> RasterRowMap;
  std::vector<int32_t> PolygonRowMap;
  MahalVariableList selectedVariables_;
  int32_t covarianceVariableCount_ = 0;
};

}  // namespace quarnel
