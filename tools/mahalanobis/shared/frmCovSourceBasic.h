#pragma once
// Step 1 of the statistics matrices wizard, " Source for Means and
// Covariances [Step 1 of 3]:": the points of a point layer (all, or the
// selected ones), or the cells of one category of a band with an attribute
// table. Next refuses a source without a known spatial reference and
// otherwise leaves a SampleSourceResult in frmCovSourceReturn.

#include <memory>
#include <string>
#include <vector>

#include "common/UnlistedRasters.h"
#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/Lists.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/TextControls.h"
#include "tools/mahalanobis/shared/PointSourceStep.h"
#include "tools/mahalanobis/shared/WizardRecords.h"

namespace host {
class Application;
class Field;
class FeatureLayer;
class MapDocument;
class RasterBand;
}  // namespace host

namespace quarnel {

class frmCovSourceBasic : public PointSourceStep {
 public:
  frmCovSourceBasic();

  // Set once per run, before the step is first shown: fills the lists and
  // preselects the source kind last chosen.
  void ArcApplication(const ToolContext& context);
  // The record of the last Next (also a refused one); null after Cancel.
  std::shared_ptr<SampleSourceResult> ReturnArray() const { return returnArray_; }

  forms::RichTextBox txtMessage;
  forms::Image imgBackTop;
  forms::Label lblSource;
  forms::OptionButton optPointTheme;
  forms::OptionButton optRaster;
  forms::Label lblLine;
  forms::Label lblSelPointTheme;
  forms::ListBox lbxPointLayers;
  forms::PictureBox frmSelAll;
  forms::OptionButton optUseAll;
  forms::Label lblAll;
  forms::OptionButton optUseSelected;
  forms::Label lblSelected;
  forms::Label lblRasters;
  forms::ListBox lbxLayers;
  forms::Label lblRasterFields;
  forms::ListBox lbxFields;
  forms::Label lblValue;
  forms::ComboBox cbxValue;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgCornerBars;

 protected:
  // The Mahalanobis raster wizard's source step adds a third source to the
  // same lists; `alignedWith` ends the spatial-reference warning's sentence
  // "... align correctly with ".
  frmCovSourceBasic(const char* formName, const char* source, const char* alignedWith);

  void Form_Load() override;
  void Form_Unload(int& cancel) override;

  void CheckEnable() override;
  virtual void cmdOK_Click();
  void cmdCancel_Click();
  PointSourceControls PointSource() override;
  void FillCategoryBands();
  // The step's instructions with a paragraph naming the rasters the
  // category list leaves out, when it leaves any out.
  std::string WithUnlistedRasters(std::string rtf) const;
  void ShowKind(bool points);
  // The spatial-reference warning's text for a source named `name`, or ""
  // when its reference is known.
  std::string SpatialReferenceProblem(const std::shared_ptr<os::Object>& geodataset, const std::string& name) const;
  // The point or category record of Next, with the dataset whose spatial
  // reference must be known and its name.
  void BuildSampleRecord(int32_t kind, std::shared_ptr<os::Object>& geodataset, std::string& name);
  // The warning box of a source without a known spatial reference; true when
  // it was shown (Next then stops).
  bool RefuseUnknownReference(const std::shared_ptr<os::Object>& geodataset, const std::string& name);

  std::vector<std::shared_ptr<host::RasterBand>> CategoryBands;
  std::vector<std::string> CategoryBandNames;
  UnlistedRasters UnlistedCategoryBands;
  std::vector<std::shared_ptr<host::Field>> CategoryFields;
  std::vector<double> CategoryValues;
  std::shared_ptr<SampleSourceResult> returnArray_;

 private:
  void lbxLayers_Click();
  void lbxFields_Click();

  const char* alignedWith_;
};

}  // namespace quarnel
