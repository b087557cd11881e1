#pragma once
// Step 1 of the distances-at-points wizard, " Point Layer and Statistical
// Matrices [Step 1 of 3]:": the point layer to evaluate (all its points or
// its selected ones), a mean-vector table and a covariance table among the
// map's standalone tables. Next refuses a point layer without a known
// spatial reference and tables that do not fit together, and otherwise
// leaves a PointsSourceResult in frmMahalVectorSource.

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Lists.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TextControls.h"
#include "tools/mahalanobis/shared/PointSourceStep.h"
#include "tools/mahalanobis/shared/WizardRecords.h"

namespace host {
class Application;
class FeatureLayer;
class MapDocument;
class StandaloneTable;
}  // namespace host

namespace quarnel {

class frmCovSourceVector : public PointSourceStep {
 public:
  frmCovSourceVector();

  // Set once per run, before the step is first shown: fills the lists.
  void ArcApplication(const ToolContext& context);

  forms::RichTextBox txtMessage;
  forms::Image imgBackTop;
  forms::Label lblPoints;
  forms::Label lblLine;
  forms::Label lblSelPointTheme;
  forms::ListBox lbxPointLayers;
  forms::PictureBox frmSelAll;
  forms::OptionButton optUseAll;
  forms::Label lblAll;
  forms::OptionButton optUseSelected;
  forms::Label lblSelected;
  forms::Image imgBackBottom;
  forms::Label lblSource;
  forms::Label lblLine2;
  forms::Label lblLayer;
  forms::Label lblFields;
  forms::ListBox lbxMean;
  forms::ListBox lbxCov;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void CheckEnable() override;
  PointSourceControls PointSource() override;
  void cmdOK_Click();
  void cmdCancel_Click();

  std::vector<std::shared_ptr<host::StandaloneTable>> MeanTables;
  std::vector<std::shared_ptr<host::StandaloneTable>> CovarianceTables;
};

}  // namespace quarnel
