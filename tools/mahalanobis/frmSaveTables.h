#pragma once
// The Mahalanobis raster wizard's side dialog " Save Statistical Data
// Options:", opened from either Options button of the source step: which of
// the mean vector, covariance, inverse covariance and correlation tables the
// run saves beside the raster, and where. It proposes fresh unique defaults
// at every opening and repeats the run's confirmed checks; OK stores the
// four save flags and TableSaveOptions and leaves the wizard's state alone.

#include <array>
#include <memory>
#include <string>

#include "platform/forms/Buttons.h"
#include "platform/forms/Containers.h"
#include "platform/forms/TextControls.h"
#include "tools/mahalanobis/WizardRecords.h"
#include "tools/mahalanobis/WizardStep.h"

namespace quarnel {

class frmSaveTables : public WizardStep {
 public:
  frmSaveTables();

  // Set once, before the dialog is shown.
  void ArcApplication(const ToolContext& context);
  // What OK would store for table k (0 Means ... 3 Correlation).
  const TableSaveOptions& TableState(size_t k) const { return state_.at(k); }

  forms::CheckBox chkMeans;
  forms::TextBox txtMeans;
  forms::CommandButton cmdMeans;
  forms::CheckBox chkCov;
  forms::TextBox txtCov;
  forms::CommandButton cmdCov;
  forms::CheckBox chkInvCov;
  forms::TextBox txtInvCov;
  forms::CommandButton cmdInvCov;
  forms::CheckBox chkCorrelation;
  forms::TextBox txtCorrelation;
  forms::CommandButton cmdCorrelation;
  forms::Image imgBack;
  forms::CommandButton cmdCancel;
  forms::CommandButton cmdManual;
  forms::CommandButton cmdOK;
  forms::Image imgCornerBars;

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  struct TableRow {
    forms::CheckBox* check;
    forms::TextBox* path;
    forms::CommandButton* browse;
    const char* suffix;       // of the handlers' names
    const char* browseTitle;  // the save dialog's title
    const char* label;        // in OK's refusals
  };
  std::array<TableRow, 4> Rows();

  void CheckEnabled();
  void Browse(size_t k);
  void cmdOK_Click();

  std::array<TableSaveOptions, 4> state_{};
};

}  // namespace quarnel
