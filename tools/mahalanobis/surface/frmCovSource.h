#pragma once
// Step 1 of the Mahalanobis raster wizard, " Source for Means and
// Covariances [Step 1 of 2]:": the statistics sources of the statistics
// wizard's first step (the points of a point layer, the cells of one
// category) and, third, a mean-vector and a covariance table of the map.
// Next refuses tables that cannot be a mean vector and covariance matrix of
// one set of variables and a sample source without a known spatial
// reference; otherwise it leaves a SampleSourceResult in frmCovSourceReturn.
// The two Options buttons open the table-saving side dialog.

#include <memory>
#include <vector>

#include "platform/forms/Containers.h"
#include "tools/mahalanobis/shared/frmCovSourceBasic.h"

namespace host {
class StandaloneTable;
}

namespace quarnel {

class frmCovSource : public frmCovSourceBasic {
 public:
  frmCovSource();

  // Set once per run, before the step is first shown.
  void ArcApplication(const ToolContext& context);
  // Opens the table-saving dialog on this step's context.
  void SetAdditionalDataOptions();

  forms::CommandButton cmdOptions1;
  forms::CommandButton cmdOptions2;
  forms::OptionButton optExisting;
  forms::Line Line1;
  forms::Line Line2;
  forms::Label lblLayer;
  forms::Label lblFields;
  forms::ListBox lbxMean;
  forms::ListBox lbxCov;

 protected:
  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload(int& cancel) override;
  void CheckEnable() override;
  void cmdOK_Click() override;

 private:
  std::vector<std::shared_ptr<host::StandaloneTable>> MeanTables;
  std::vector<std::shared_ptr<host::StandaloneTable>> CovTables;
};

}  // namespace quarnel
