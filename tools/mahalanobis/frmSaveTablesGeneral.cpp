/*
 * Lets the user choose which of five statistics tables a run saves and where each one goes.
 * ArcApplication fills the controls and state_ from the extension's flags and new default
 * locations; from then on the check boxes drive CheckEnabled, while typing and browsing work on
 * the locations in state_. cmdOK_Click tests the checked locations and only then writes the
 * choices to the extension. How the dialog ended is left in the extension's continue flag and, for
 * Back and OK, its input step.
 */
#include "tools/mahalanobis/frmSaveTablesGeneral.h"

#include "common/ErrorHandling.h"
#include "common/Utf8.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/app/Application.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/TableLocationBrowse.h"
#include "tools/mahalanobis/TablePaths.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"

namespace quarnel {

namespace {

constexpr const char* kSource = "frmSaveTablesGeneral";
constexpr const char* kCrLf = "\r\n";
// The path box ends 600 below its row's top and the browse button 615, which leaves 85 before the
// next check box.
constexpr int32_t kRowHeight = 700;

}  // namespace

frmSaveTablesGeneral::frmSaveTablesGeneral()
    : WizardStep("frmSaveTablesGeneral", kSource),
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
      chkSpearman(this, "chkSpearman"),
      txtSpearman(this, "txtSpearman"),
      cmdSpearman(this, "cmdSpearman"),
      cmdBack(this, "cmdBack"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgBack(this, "imgBack"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Save Statistical Data Options [Step 3 of 3]:";
  f.Width = 6120;
  f.Height = 4890;
  Place(imgBack, 60, 60, 5880, 3630, 30);
  imgBack.Design().BorderStyle = 1;
  const char* captions[] = {"Save Vector of Mean Values?", "Save Covariance Matrix?", "Save Inverse Covariance Matrix?",
                            "Save Correlation Matrix?", "Save Spearman's Rank Correlation (Rho) Matrix?"};
  const auto rows = Rows();
  for (size_t k = 0; k < rows.size(); ++k) {
    const TableRow& row = rows[k];
    // Tops run 120, 820, 1520, 2220, 2920; the last browse button ends at 2920 + 270 + 345 = 3535,
    // inside the frame that ends at 3690. A sixth row would not fit without enlarging the form.
    const int32_t top = 120 + static_cast<int32_t>(k) * kRowHeight;
    // Three tab stops per row: the last row takes 12 to 14, so the buttons below continue at 15.
    const int32_t tab = static_cast<int32_t>(3 * k);
    Place(*row.check, 180, top, 5640, 255, tab);
    row.check->Design().Caption = captions[k];
    Place(*row.path, 180, top + 285, 5160, 315, tab + 1);
    row.path->Design().Text = row.path->Name();
    DesignButton(*row.browse, 5400, top + 270, 420, 345, "", tab + 2);
    row.browse->Design().Style = 1;
    row.browse->Design().ToolTipText = "Browse for Output Table...";
    // The handlers capture the row by value because the array from Rows() ends with the
    // constructor; the pointers in the copy lead to members of the form and stay valid as long as
    // it does.
    row.check->Click = [this, row] {
      Guard((std::string(row.check->Name()) + "_Click").c_str(), [this] { CheckEnabled(); });
    };
    row.path->Change = [this, k, row] {
      Guard((std::string("txt") + row.suffix + "_Change").c_str(), [this, k] { PathChanged(k); });
    };
    // Not wrapped in Guard here, since Browse sets up its own under the button's handler name;
    // cmdOK_Click does the same.
    row.browse->Click = [this, k] { Browse(k); };
  }
  DesignButton(cmdBack, 660, 3870, 1215, 375, "<-- Back", 15);
  DesignButton(cmdCancel, 1980, 3870, 1215, 375, "Cancel", 16);
  DesignButton(cmdManual, 3300, 3870, 1215, 375, "Manual", 17);
  DesignButton(cmdOK, 4620, 3870, 1215, 375, "OK", 18);
  cmdOK.Design().Default = true;
  DesignCornerGrip(imgCornerBars, 5790, 4140);

  // Back hides the form instead of unloading it and stores none of the table choices.
  cmdBack.Click = [this] {
    Guard("cmdBack_Click", [this] {
      Extension().SetShouldContinue(true);
      Extension().SetInputStep(2);
      Hide();
    });
  };
  cmdCancel.Click = [this] {
    Guard("cmdCancel_Click", [this] {
      Extension().SetShouldContinue(false);
      forms::Unload(*this);
    });
  };
  cmdManual.Click = [this] { Guard("cmdManual_Click", [] { OpenUserManual(); }); };
  cmdOK.Click = [this] { cmdOK_Click(); };
}

// The position in this array is the table's index everywhere: captions, flags, the default
// locations, state_ and StoreTableChoice are all read with the same k. A row moved or added here
// has to be moved or added there too.
std::array<frmSaveTablesGeneral::TableRow, 5> frmSaveTablesGeneral::Rows() {
  return {{{&chkMeans, &txtMeans, &cmdMeans, "Means", "Enter the name of your new Means Table:", "Mean Vector"},
           {&chkCov, &txtCov, &cmdCov, "Cov", "Enter the name of your new Covariance Table:", "Covariance Matrix"},
           {&chkInvCov, &txtInvCov, &cmdInvCov, "InvCov",
            "Enter the name of your new Inverse Covariance Table:", "Inverse Covariance Matrix"},
           {&chkCorrelation, &txtCorrelation, &cmdCorrelation, "Correlation",
            "Enter the name of your new Correlation Table:", "Correlation Matrix"},
           {&chkSpearman, &txtSpearman, &cmdSpearman, "Spearman",
            "Enter the name of your new Spearman's Rho Correlation Table:", "Spearman's Rank Correlation Matrix"}}};
}

void frmSaveTablesGeneral::Form_Load() {
  Guard("Form_Load", [this] {
    PlaceStep();
    RegisterAnchors({{&chkMeans, 2, 2},       {&chkCov, 2, 2},      {&chkInvCov, 2, 2},      {&chkCorrelation, 2, 2},
                     {&chkSpearman, 2, 2},    {&txtMeans, 3, 2},    {&txtCov, 3, 2},         {&txtInvCov, 3, 2},
                     {&txtCorrelation, 3, 2}, {&txtSpearman, 3, 2}, {&imgBack, 3, 2},        {&cmdMeans, 5, 2},
                     {&cmdCov, 5, 2},         {&cmdInvCov, 5, 2},   {&cmdCorrelation, 5, 2}, {&cmdSpearman, 5, 2},
                     {&cmdBack, 5, 5},        {&cmdCancel, 5, 5},   {&cmdManual, 5, 5},      {&cmdOK, 5, 5},
                     {&imgCornerBars, 5, 5}});
  });
}

// Clears the continue flag on activation, so that closing the dialog by any way other than Back or
// OK counts as not going on.
void frmSaveTablesGeneral::Form_Activate() {
  Guard("Form_Activate", [this] { Extension().SetShouldContinue(false); });
}

void frmSaveTablesGeneral::Form_Unload(int& /*cancel*/) {
  MapDocument.reset();
  HostApplication.reset();
  ReleaseStep();
}

void frmSaveTablesGeneral::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    KeepContext(context);
    HostApplication = context.Application;
    MapDocument = context.Document;
    clsExtension& extension = Extension();
    const auto defaults = DefaultTableLocations(extension.DirectoryPath(), extension.DirectoryType(),
                                                TableDocumentFolder(HostApplication));
    const auto rows = Rows();
    for (size_t k = 0; k < rows.size(); ++k) rows[k].path->SetText(defaults[k].FullPath);
    // Puts the caret behind the last character; the position is counted with utf8::Length, as a
    // path with non-ASCII letters has more bytes than characters.
    for (const TableRow& row : rows) row.path->SetSelStart(static_cast<int32_t>(utf8::Length(row.path->Text())));
    const bool flags[] = {extension.StatsSaveMeans(), extension.StatsSaveCov(), extension.StatsSaveInvCov(),
                          extension.StatsSaveCorrelation(), extension.StatsSaveSpearman()};
    for (size_t k = 0; k < rows.size(); ++k) rows[k].check->SetValue(flags[k] ? 1 : 0);
    CheckEnabled();
    // Assigned last so that the complete defaults stand, whatever PathChanged may have parsed out
    // of the texts set above.
    state_ = defaults;
  });
}

// Brings the controls in line with the check boxes: an unchecked row keeps its text but is greyed
// and locked, and OK is available only while at least one table is checked. ArcApplication calls
// it once itself after setting the checks.
void frmSaveTablesGeneral::CheckEnabled() {
  Inner("CheckEnabled", [this] {
    bool any = false;
    for (const TableRow& row : Rows()) {
      const bool checked = row.check->Value() == 1;
      row.path->SetEnabled(checked);
      row.browse->SetEnabled(checked);
      row.path->SetBackColor(checked ? forms::vbWindowBackground : forms::vbButtonFace);
      any = any || checked;
    }
    cmdOK.SetEnabled(any);
  });
}

// Reparses the whole text at each change, so state_ follows the box while the user types; whether
// the location can be used is tested only at OK.
void frmSaveTablesGeneral::PathChanged(size_t k) { state_.at(k) = TypedTablePath(Rows()[k].path->Text()); }

void frmSaveTablesGeneral::Browse(size_t k) {
  const TableRow row = Rows()[k];
  Guard((std::string("cmd") + row.suffix + "_Click").c_str(),
        [&] { BrowseForTableLocation(state_.at(k), *row.path, row.browseTitle, hWnd()); });
}

// Works in two passes: all checked tables are tested first, and one problem is enough to leave the
// extension untouched and the dialog open with its entries.
void frmSaveTablesGeneral::cmdOK_Click() {
  Guard("cmdOK_Click", [this] {
    const auto rows = Rows();
    std::vector<CheckedTable> checked;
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
    clsExtension& extension = Extension();
    // Goes through unchecked rows as well: they are stored as false with a null pointer, which is
    // passed in place of a location. A checked row hands over its own copy of the options,
    // independent of state_.
    for (size_t k = 0; k < rows.size(); ++k) {
      const bool save = rows[k].check->Value() == 1;
      StoreTableChoice(extension, k, save, save ? std::make_shared<TableSaveOptions>(state_[k]) : nullptr);
    }
    extension.SetInputStep(4);
    extension.SetShouldContinue(true);
    forms::Unload(*this);
  });
}

}  // namespace quarnel
