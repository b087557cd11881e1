/*
 * Runs the rows of a dialog in which the user chooses which statistics tables to save and where.
 * Each row's path box feeds a location record with the same index: typing parses the text into it,
 * and browsing or proposing defaults fills it directly. The rows must be designed before defaults
 * are proposed, since that step fills whatever rows exist. On OK the checked records are tested
 * together, and the extension is changed only when all of them pass.
 */
#include "tools/mahalanobis/shared/TableSaveStep.h"

#include <string>

#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "common/Utf8.h"
#include "platform/forms/MessageBox.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/TableLocationBrowse.h"
#include "tools/mahalanobis/shared/TablePaths.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"

namespace quarnel {

namespace {

struct TableRowTexts {
  const char* suffix;       // of the handlers' names
  const char* caption;      // of the check box
  const char* browseTitle;  // the save dialog's title
  const char* label;        // in OK's refusals
};
// The index of an entry is the table number used throughout: in kDefaultTableNames, in the save
// flags of ProposeTables and in StoreTableChoice. Moving or inserting a row here means changing
// all of those in the same way.
constexpr TableRowTexts kRowTexts[] = {
    {"Means", "Save Vector of Mean Values?", "Enter the name of your new Means Table:", "Mean Vector"},
    {"Cov", "Save Covariance Matrix?", "Enter the name of your new Covariance Table:", "Covariance Matrix"},
    {"InvCov", "Save Inverse Covariance Matrix?",
     "Enter the name of your new Inverse Covariance Table:", "Inverse Covariance Matrix"},
    {"Correlation", "Save Correlation Matrix?", "Enter the name of your new Correlation Table:", "Correlation Matrix"},
    {"Spearman", "Save Spearman's Rank Correlation (Rho) Matrix?",
     "Enter the name of your new Spearman's Rho Correlation Table:", "Spearman's Rank Correlation Matrix"}};

}  // namespace

// Only creates the controls. The rows stay empty until a derived constructor calls
// DesignTableRows.
TableSaveStep::TableSaveStep(const char* formName, const char* source)
    : WizardStep(formName, source),
      chkMeans(this, "chkMeans"),
      txtMeans(this, "txtMeans"),
      cmdMeans(this, "cmdMeans"),
      chkCov(this, "chkCov"),
      txtCov(this, "txtCov"),
      cmdCov(this, "cmdCov"),
      chkInvCov(this, "chkInvCov"),
      txtInvCov(this, "txtInvCov"),
      cmdInvCov(this, "cmdInvCov"),
      chkCorrelation(this, "chkCorrelation"),
      txtCorrelation(this, "txtCorrelation"),
      cmdCorrelation(this, "cmdCorrelation") {}

// `moreRows` can add one row at most, because the texts, default names and save flags each have
// five entries and four are used here.
void TableSaveStep::DesignTableRows(const RowLayout& layout, const std::vector<TableRowControls>& moreRows) {
  rows_ = {{&chkMeans, &txtMeans, &cmdMeans},
           {&chkCov, &txtCov, &cmdCov},
           {&chkInvCov, &txtInvCov, &cmdInvCov},
           {&chkCorrelation, &txtCorrelation, &cmdCorrelation}};
  rows_.insert(rows_.end(), moreRows.begin(), moreRows.end());
  // One record per row has to exist before the change handlers are wired, as they write to it by
  // index.
  state_.assign(rows_.size(), TableSaveOptions{});
  for (size_t k = 0; k < rows_.size(); ++k) {
    const TableRowControls& row = rows_[k];
    const TableRowTexts& texts = kRowTexts[k];
    // With firstTop 100 and rowHeight 30, the third row (k = 2) starts at 160 and its controls
    // take tab positions 6, 7 and 8.
    const int32_t top = layout.firstTop + static_cast<int32_t>(k) * layout.rowHeight;
    const int32_t tab = static_cast<int32_t>(3 * k);
    Place(*row.check, layout.check.left, top + layout.check.top, layout.check.width, layout.check.height, tab);
    row.check->Design().Caption = texts.caption;
    Place(*row.path, layout.path.left, top + layout.path.top, layout.path.width, layout.path.height, tab + 1);
    row.path->Design().Text = row.path->Name();
    DesignButton(*row.browse, layout.browse.left, top + layout.browse.top, layout.browse.width, layout.browse.height,
                 "", tab + 2);
    DesignPictureButton(*row.browse);
    row.browse->Design().ToolTipText = "Browse for Output Table...";
    row.check->Click = [this, row] {
      Guard((std::string(row.check->Name()) + "_Click").c_str(), [this] { CheckEnabled(); });
    };
    // The handler captures the row by value, because the loop's reference is gone when it runs.
    // The copied pointers lead to members of this step and stay good as long as it lives.
    row.path->Change = [this, k, row, suffix = texts.suffix] {
      Guard((std::string("txt") + suffix + "_Change").c_str(),
            [this, k, row] { state_.at(k) = TypedTablePath(row.path->Text()); });
    };
    row.browse->Click = [this, k] { Browse(k); };
  }
}

void TableSaveStep::ProposeTables(const ToolContext& context, FallbackNames fallback) {
  clsExtension& extension = Extension();
  const auto defaults = DefaultTableLocations(extension.DirectoryPath(), extension.DirectoryType(),
                                              TableDocumentFolder(context.Application), fallback);
  // Setting the text runs the row's change handler, so the record holds the parsed text until the
  // last loop below replaces it. For a default "Means" in a folder, parsing would make the table
  // name "Means.dbf".
  for (size_t k = 0; k < rows_.size(); ++k) rows_[k].path->SetText(defaults[k].FullPath);
  for (const TableRowControls& row : rows_) row.path->SetSelStart(static_cast<int32_t>(utf8::Length(row.path->Text())));
  const bool flags[] = {extension.StatsSaveMeans(), extension.StatsSaveCov(), extension.StatsSaveInvCov(),
                        extension.StatsSaveCorrelation(), extension.StatsSaveSpearman()};
  for (size_t k = 0; k < rows_.size(); ++k) rows_[k].check->SetValue(flags[k] ? 1 : 0);
  CheckEnabled();
  // The typed-path handlers ran on the texts; the computed defaults hold.
  for (size_t k = 0; k < rows_.size(); ++k) state_[k] = defaults[k];
}

void TableSaveStep::CheckEnabled() {
  Inner("CheckEnabled", [this] {
    bool any = false;
    for (const TableRowControls& row : rows_) {
      // Only the value 1 counts as checked. An unchecked row is greyed but keeps its text and
      // record, so checking it again brings the same location back.
      const bool checked = row.check->Value() == 1;
      row.path->SetEnabled(checked);
      row.browse->SetEnabled(checked);
      row.path->SetBackColor(checked ? forms::vbWindowBackground : forms::vbButtonFace);
      any = any || checked;
    }
    // Called once after the loop, when every row has been looked at, so a derived dialog gets the
    // answer for the whole set.
    TablesChecked(any);
  });
}

void TableSaveStep::Browse(size_t k) {
  const TableRowControls row = rows_.at(k);
  Guard((std::string("cmd") + kRowTexts[k].suffix + "_Click").c_str(), [&] {
    // A cancelled browse leaves the row untouched. The record is passed by reference, so a
    // confirmed location is already in place when this returns.
    if (BrowseForTableLocation(state_.at(k), *row.path, kRowTexts[k].browseTitle, hWnd())) CheckEnabled();
  });
}

bool TableSaveStep::StoreCheckedTables() {
  // A checked table that cannot go where it is to go would only fail at the
  // end of the run, after everything else was computed.
  std::vector<CheckedTable> checked;
  // Unchecked rows are left out, so a bad path in a table nobody wants does not hold up OK.
  for (size_t k = 0; k < rows_.size(); ++k)
    if (rows_[k].check->Value() == 1) checked.push_back({kRowTexts[k].label, state_[k]});
  const auto problems = TableLocationProblems(checked);
  if (!problems.empty()) {
    std::string message = "These tables cannot be saved where they are to go:";
    for (const std::string& problem : problems) message += std::string(kCrLf) + "  - " + problem;
    message += std::string(kCrLf) + kCrLf + "Please correct their locations and click OK again.";
    forms::MsgBox(message, forms::vbOKOnly, "Invalid Table Locations:");
    return false;
  }
  clsExtension& extension = Extension();
  for (size_t k = 0; k < rows_.size(); ++k) {
    const bool save = rows_[k].check->Value() == 1;
    // Unchecked rows are stored too, with false and null options, so a choice from an earlier run
    // does not linger. A checked row stores its own copy of the record, which later edits in the
    // dialog do not reach.
    StoreTableChoice(extension, k, save, save ? std::make_shared<TableSaveOptions>(state_[k]) : nullptr);
  }
  return true;
}

}  // namespace quarnel
