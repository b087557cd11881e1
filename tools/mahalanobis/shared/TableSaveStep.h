#pragma once
// What the two dialogs that choose where statistics tables are saved share:
// one row per table (a check box, the path and a browse button) in the
// order Means, Covariance, Inverse Covariance, Correlation, Spearman; the
// proposed unique defaults and the remembered save flags; typed paths taken
// apart as they change; browsing; and OK's check that every checked table
// can go where it is to go, which stores the save flags and TableSaveOptions.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/TextControls.h"
#include "tools/mahalanobis/shared/TablePaths.h"
#include "tools/mahalanobis/shared/WizardRecords.h"
#include "tools/mahalanobis/shared/WizardStep.h"

namespace quarnel {

class TableSaveStep : public WizardStep {
 public:
  // What OK would store for table k (0 Means, 1 Covariance, ...).
  const TableSaveOptions& TableState(size_t k) const { return state_.at(k); }

  // The rows both dialogs have.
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

 protected:
  struct TableRowControls {
    forms::CheckBox* check;
    forms::TextBox* path;
    forms::CommandButton* browse;
  };
  // Where a control stands in its row: `top` from the row's top.
  struct RowPlace {
    int32_t left, top, width, height;
  };
  struct RowLayout {
    int32_t firstTop, rowHeight;
    RowPlace check, path, browse;
  };

  TableSaveStep(const char* formName, const char* source);

  // Designs the four common rows and then `moreRows` (tab order three a row
  // from 0) and wires their check, path and browse handlers. Called once,
  // from the constructor.
  void DesignTableRows(const RowLayout& layout, const std::vector<TableRowControls>& moreRows = {});
  // The rows' proposed locations and the extension's save flags.
  void ProposeTables(const ToolContext& context, FallbackNames fallback);
  // Each row's path and browse button follow its check.
  void CheckEnabled();
  // OK's common part: false after the message box that lists the checked
  // tables that cannot be saved where they are to go (nothing stored);
  // otherwise every row's flag and options are stored and it returns true.
  bool StoreCheckedTables();

  // Called by CheckEnabled with whether any table is checked.
  virtual void TablesChecked(bool /*any*/) {}

 private:
  void Browse(size_t k);

  std::vector<TableRowControls> rows_;
  std::vector<TableSaveOptions> state_;
};

}  // namespace quarnel
