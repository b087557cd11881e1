#pragma once
// The Mahalanobis raster wizard's side dialog " Save Statistical Data
// Options:", opened from either Options button of the source step: which of
// the mean vector, covariance, inverse covariance and correlation tables the
// run saves beside the raster, and where. It proposes fresh unique defaults
// at every opening and repeats the run's confirmed checks; OK stores the
// four save flags and TableSaveOptions and leaves the wizard's state alone.

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "tools/mahalanobis/shared/TableSaveStep.h"

namespace quarnel {

class frmSaveTables : public TableSaveStep {
 public:
  frmSaveTables();

  // Set once, before the dialog is shown.
  void ArcApplication(const ToolContext& context);

  forms::Image imgBack;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void cmdOK_Click();
};

}  // namespace quarnel
