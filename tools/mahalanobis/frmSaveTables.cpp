/*
 * Lets the user choose which of four statistics tables to save and where. Rows() describes the
 * four rows, and one index k ties together a row's controls, its target in state_ and its choice
 * in the extension. ArcApplication fills the rows from the extension's folder and flags; typing
 * and browsing then update state_, and the check boxes switch their rows on and off. cmdOK_Click
 * tests the checked targets together and writes the choices back to the extension when none has a
 * problem.
 */
#include "tools/mahalanobis/frmSaveTables.h"

#include "common/ErrorHandling.h"
#include "common/Utf8.h"
#include "platform/forms/MessageBox.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/TableLocationBrowse.h"
#include "tools/mahalanobis/TablePaths.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"

namespace quarnel {

namespace {
constexpr const char* kCrLf = "\r\n";
constexpr int32_t kRowHeight = 780;
}  // namespace

frmSaveTables::frmSaveTables()
    : WizardStep("frmSaveTables", "frmSaveTables"),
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
      cmdCorrelation(this, "cmdCorrelation"),
      imgBack(this, "imgBack"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Save Statistical Data Options:";
  f.Width = 6915;
  f.Height = 3615;
  Place(imgBack, 0, 0, 6915, 3210, 30);
  imgBack.Design().BorderStyle = 1;
  // Must follow the order of Rows(), since captions are matched to rows by position.
  const char* captions[] = {"Save Vector of Mean Values?", "Save Covariance Matrix?", "Save Inverse Covariance Matrix?",
                            "Save Correlation Matrix?"};
  const auto rows = Rows();
  for (size_t k = 0; k < rows.size(); ++k) {
    const TableRow& row = rows[k];
    // The rows start at 135, 915, 1695 and 2475. Each takes three tab positions, so the last row
    // has 9, 10 and 11 and the buttons below continue at 12.
    const int32_t top = 135 + static_cast<int32_t>(k) * kRowHeight;
    const int32_t tab = static_cast<int32_t>(3 * k);
    Place(*row.check, 165, top, 3150, 240, tab);
    row.check->Design().Caption = captions[k];
    Place(*row.path, 495, top + 255, 5640, 330, tab + 1);
    row.path->Design().Text = row.path->Name();
    DesignButton(*row.browse, 6210, top + 240, 555, 360, "", tab + 2);
    row.browse->Design().Style = 1;
    row.browse->Design().ToolTipText = "Browse for Output Table...";
    // `row` is captured by value: the array it comes from ends with the constructor, while the
    // copy's pointers lead to controls that live as long as the dialog.
    row.check->Click = [this, row] {
      Guard((std::string(row.check->Name()) + "_Click").c_str(), [this] { CheckEnabled(); });
    };
    // Typing replaces the whole target of the row, including one that a browse had stored, with
    // what TypedTablePath makes of the text.
    row.path->Change = [this, k, row] {
      Guard((std::string("txt") + row.suffix + "_Change").c_str(),
            [this, k, row] { state_.at(k) = TypedTablePath(row.path->Text()); });
    };
    row.browse->Click = [this, k] { Browse(k); };
  }
  DesignButton(cmdCancel, 1845, 3270, 1065, 345, "Cancel", 12);
  DesignButton(cmdManual, 2925, 3270, 1065, 345, "Manual", 13);
  DesignButton(cmdOK, 4005, 3270, 1065, 345, "OK", 14);
  cmdOK.Design().Default = true;
  DesignCornerGrip(imgCornerBars, 6690, 3390);

  cmdCancel.Click = [this] { Guard("cmdCancel_Click", [this] { forms::Unload(*this); }); };
  cmdManual.Click = [this] { Guard("cmdManual_Click", [] { OpenUserManual(); }); };
  cmdOK.Click = [this] { cmdOK_Click(); };
}

// The order is a contract: captions, default locations, saved flags, state_ and StoreTableChoice
// all go by the same position. The suffix builds the handler names for error reports, so \"Cov\"
// gives \"txtCov_Change\" and \"cmdCov_Click\".
std::array<frmSaveTables::TableRow, 4> frmSaveTables::Rows() {
  return {{{&chkMeans, &txtMeans, &cmdMeans, "Means", "Enter the name of your new Means Table:", "Mean Vector"},
           {&chkCov, &txtCov, &cmdCov, "Cov", "Enter the name of your new Covariance Table:", "Covariance Matrix"},
           {&chkInvCov, &txtInvCov, &cmdInvCov, "InvCov",
            "Enter the name of your new Inverse Covariance Table:", "Inverse Covariance Matrix"},
           {&chkCorrelation, &txtCorrelation, &cmdCorrelation, "Correlation",
            "Enter the name of your new Correlation Table:", "Correlation Matrix"}}};
}

void frmSaveTables::Form_Load() {
  Guard("Form_Load", [this] {
    PlaceStep();
    RegisterAnchors({{&chkMeans, 2, 2},
                     {&chkCov, 2, 2},
                     {&chkInvCov, 2, 2},
                     {&chkCorrelation, 2, 2},
                     {&txtMeans, 3, 2},
                     {&txtCov, 3, 2},
                     {&txtInvCov, 3, 2},
                     {&txtCorrelation, 3, 2},
                     {&cmdMeans, 5, 2},
                     {&cmdCov, 5, 2},
                     {&cmdInvCov, 5, 2},
                     {&cmdCorrelation, 5, 2},
                     {&cmdOK, 5, 5},
                     {&cmdCancel, 5, 5},
                     {&cmdManual, 5, 5},
                     {&imgBack, 3, 2},
                     {&imgCornerBars, 5, 5}});
  });
}

void frmSaveTables::Form_Unload(int& /*cancel*/) { ReleaseStep(); }

void frmSaveTables::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    KeepContext(context);
    clsExtension& extension = Extension();
    const auto all = DefaultTableLocations(extension.DirectoryPath(), extension.DirectoryType(),
                                           TableDocumentFolder(context.Application));
    const auto rows = Rows();
    for (size_t k = 0; k < rows.size(); ++k) rows[k].path->SetText(all[k].FullPath);
    // Puts the caret behind the last character. The length is counted in characters, not bytes: a
    // text of three ASCII letters and one \"é\" is 4 long although it takes 5 bytes in UTF-8.
    for (const TableRow& row : rows) row.path->SetSelStart(static_cast<int32_t>(utf8::Length(row.path->Text())));
    // The choices held in the extension, listed in the order of Rows().
    const bool flags[] = {extension.StatsSaveMeans(), extension.StatsSaveCov(), extension.StatsSaveInvCov(),
                          extension.StatsSaveCorrelation()};
    for (size_t k = 0; k < rows.size(); ++k) rows[k].check->SetValue(flags[k] ? 1 : 0);
    CheckEnabled();
    // The typed-path handlers ran on the texts; the computed defaults hold.
    for (size_t k = 0; k < state_.size(); ++k) state_[k] = all[k];
  });
}

// Unchecking a row greys it but keeps its path and target, so checking it again brings both back.
// A check value other than 1 counts as unchecked.
void frmSaveTables::CheckEnabled() {
  Inner("CheckEnabled", [this] {
    for (const TableRow& row : Rows()) {
      const bool checked = row.check->Value() == 1;
      row.path->SetEnabled(checked);
      row.browse->SetEnabled(checked);
      row.path->SetBackColor(checked ? forms::vbWindowBackground : forms::vbButtonFace);
    }
  });
}

void frmSaveTables::Browse(size_t k) {
  // Copied, because the array returned by Rows() is gone after this statement.
  const TableRow row = Rows()[k];
  Guard((std::string("cmd") + row.suffix + "_Click").c_str(), [&] {
    // The browse works directly on the row's target and its text box; a false result leaves the
    // enabling as it was.
    if (BrowseForTableLocation(state_.at(k), *row.path, row.browseTitle, hWnd())) CheckEnabled();
  });
}

void frmSaveTables::cmdOK_Click() {
  Guard("cmdOK_Click", [this] {
    const auto rows = Rows();
    // A checked table that cannot go where it is to go would only fail at the
    // end of the run, after the raster was made.
    std::vector<CheckedTable> checked;
    // Unchecked rows are left out, so a bad path in a row that is not to be saved does not block
    // OK.
    for (size_t k = 0; k < rows.size(); ++k)
      if (rows[k].check->Value() == 1) checked.push_back({rows[k].label, state_[k]});
    const auto problems = TableLocationProblems(checked);
    if (!problems.empty()) {
      std::string message = "These tables cannot be saved where they are to go:";
      for (const std::string& problem : problems) message += std::string(kCrLf) + "  - " + problem;
      message += std::string(kCrLf) + kCrLf + "Please correct their locations and click OK again.";
      forms::MsgBox(message, forms::vbOKOnly, "Invalid Table Locations:");
      return;
    }
    // All four rows are stored, the unchecked ones with a null target, so no location from an
    // earlier run stays behind. The checked ones get their own copy of state_[k], which outlives
    // this dialog. Storing starts after the problem check has passed, so a refused OK changes
    // nothing in the extension.
    for (size_t k = 0; k < rows.size(); ++k) {
      const bool save = rows[k].check->Value() == 1;
      StoreTableChoice(Extension(), k, save, save ? std::make_shared<TableSaveOptions>(state_[k]) : nullptr);
    }
    forms::Unload(*this);
  });
}

}  // namespace quarnel
