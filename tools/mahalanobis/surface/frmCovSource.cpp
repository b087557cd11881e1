/*
 * Lets the user choose where the mean vector and covariance come from: a point layer, a category
 * of a raster band, or two existing tables. ArcApplication fills the lists, restores the
 * remembered source and disables those the map cannot supply. CheckEnable then keeps the visible
 * lists, the option buttons and OK in line with the chosen source. The OK handler turns the choice
 * into a SampleSourceResult in the extension and moves the wizard's InputStep on, to 2 for the
 * next dialog or to 3 to end it.
 */
#include "tools/mahalanobis/surface/frmCovSource.h"

#include <cmath>

#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "platform/forms/Units.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/StatisticsTableChoice.h"
#include "tools/mahalanobis/surface/frmSaveTables.h"
#include "ui/DialogSupport.h"

namespace quarnel {

namespace {

constexpr const char* kCovSourceErrorSource = "frmCovSource";
constexpr int32_t kGrey = forms::RGB(230, 230, 230);
constexpr int32_t kBlack = 0;

// Builds the instructions as one rich-text document; the pieces must keep their order, since the
// first opens the group and the one before last closes it.
std::string CovSourceInstructions() {
  const char* const pieces[] = {
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil"
      "\\fcharset0 MS Sans Serif;}}",
      "\\viewkind4\\uc1\\pard\\f0\\fs16 Mahalanobis distances are calculated based on the means and covariances of a "
      "set of variables, and therefore the mean vector and covariance matrix must be specified.",
      "\\par ",
      "\\par The mean vector and covariance matrix may be calculated on-the-fly from your data, either based on point "
      "locations or from areas with a particular category value in a raster.  In these cases, this tool will "
      "calculate the means and covariances of the underlying variable datasets based on the locations of the points "
      "or the areas with a particular category value.",
      "\\par ",
      "\\par \\pard The mean vector and covariance matrix may also be selected from tables currently available in "
      "your map document.   \\b Note:  \\b0 If you select existing tables, then you must take care to ensure that the "
      "order of variables in the tables is the same as the order of variables you use to calculate your Mahalanobis "
      "surface.  Please refer to the manual for additional information if this does not make sense. \\f1\\fs17 ",
      "\\par }",
      " "};
  std::string text;
  // Rich text ignores plain line breaks in its source, so the added ones do not show; the
  // paragraphs come from the \par words.
  for (const char* piece : pieces) text += std::string(piece) + kCrLf;
  return text;
}

}  // namespace

// Sets out the controls of all three sources over the same area, so many rectangles overlap on
// purpose and CheckEnable shows one set at a time. Only the controls for tables and save options
// get their click handlers here.
frmCovSource::frmCovSource()
    : frmCovSourceBasic("frmCovSource", kCovSourceErrorSource, "the Mahalanobis input variables"),
      cmdOptions1(this, "cmdOptions1"),
      cmdOptions2(this, "cmdOptions2"),
      optExisting(this, "optExisting"),
      Line1(this, "Line1"),
      Line2(this, "Line2"),
      lblLayer(this, "lblLayer"),
      lblFields(this, "lblFields"),
      lbxMean(this, "lbxMean"),
      lbxCov(this, "lbxCov") {
  auto& f = Design();
  f.Caption = " Source for Means and Covariances [Step 1 of 2]:";
  f.Width = 6015 + 120;  // the client width as designed, within the sizable border
  f.Height = 8760;
  Place(txtMessage, 0, -15, 6015, 1500, 20);
  Place(imgBackTop, 15, 1500, 5985, 3870, 21);
  Place(lblSource, 645, 1590, 4710, 195, 22);
  lblSource.Design().Caption = "Identify Source for Mean Vector and Covariance Matrix";
  DesignButton(cmdOptions1, 3225, 1935, 2625, 300, "Options to Save Additional Data", 10);
  Place(optPointTheme, 165, 1965, 2265, 255, 0);
  DesignButton(cmdOptions2, 3225, 2295, 2625, 300, "Options to Save Additional Data", 11);
  Place(optRaster, 165, 2325, 2625, 255, 1);
  Place(optExisting, 165, 2670, 4530, 255, 12);
  optExisting.Design().Caption = "Use existing mean vector and covariance matrix tables";
  auto line = [](forms::Line& l, int32_t x1, int32_t y, int32_t x2) {
    auto& d = l.Design();
    d.X1 = x1;
    d.Y1 = y;
    d.X2 = x2;
    d.Y2 = y;
  };
  // Each line joins an option to its button at the button's middle height: cmdOptions1 starts at
  // 1935 and is 300 high, which gives 2085. Form_Resize works these positions out again.
  line(Line1, 2400, 2085, 3510);
  line(Line2, 2760, 2438, 3270);
  Place(lblLine, 750, 2895, 4500, 195, 23);
  Place(lblSelPointTheme, 1005, 3090, 1560, 195, 24);
  Place(lblRasters, 705, 3090, 2070, 195, 25);
  Place(lblRasterFields, 3540, 3090, 2265, 195, 26);
  Place(lblLayer, 675, 3090, 1680, 195, 27);
  lblLayer.Design().Caption = "-- Select Mean Vector --";
  lblLayer.Design().Alignment = 2;
  Place(lblFields, 3420, 3090, 2055, 195, 28);
  lblFields.Design().Caption = "-- Select Covariance Matrix --";
  lblFields.Design().Alignment = 2;
  Place(lbxPointLayers, 90, 3300, 3390, 2010, 2);
  Place(frmSelAll, 3525, 3300, 2445, 2010, 3);
  Place(optUseAll, 75, 285, 2265, 285, 0);
  Place(lblAll, 225, 600, 1680, 195, 1);
  Place(optUseSelected, 75, 1065, 2265, 285, 2);
  Place(lblSelected, 225, 1350, 1905, 195, 3);
  Place(lbxLayers, 90, 3300, 3300, 1620, 4);
  Place(lbxFields, 3405, 3300, 2535, 1620, 5);
  Place(cbxValue, 1710, 4980, 3855, 315, 6);
  Place(lblValue, 435, 5025, 1215, 195, 29);
  Place(lbxMean, 90, 3300, 2850, 2010, 13);
  Place(lbxCov, 2970, 3300, 2955, 2010, 14);
  Place(cmdCancel, 1397, 5415, 1065, 345, 7);
  Place(cmdManual, 2480, 5415, 1065, 345, 8);
  Place(cmdOK, 3553, 5415, 1065, 345, 9);
  Place(imgCornerBars, 5790, 5535, 225, 225, 30);

  // Each choice that can change whether OK is allowed has to end in CheckEnable, since nothing
  // else in this class updates the button.
  lbxMean.Click = [this] { Guard("lbxMean_Click", [this] { CheckEnable(); }); };
  lbxCov.Click = [this] { Guard("lbxCov_Click", [this] { CheckEnable(); }); };
  optExisting.Click = [this] { Guard("optExisting_Click", [this] { CheckEnable(); }); };
  cmdOptions1.Click = [this] { Guard("cmdOptions1_Click", [this] { SetAdditionalDataOptions(); }); };
  cmdOptions2.Click = [this] { Guard("cmdOptions2_Click", [this] { SetAdditionalDataOptions(); }); };
}

void frmCovSource::Form_Load() {
  Guard("Form_Load", [this] {
    // The lists of the three sources share one area.
    for (forms::ListBox* list : {&lbxFields, &lbxLayers, &lbxMean, &lbxCov}) list->SetTop(3300);
    cbxValue.SetTop(4980);
    lblValue.SetTop(5025);
    LoadStep(cmdOK,
             {{&txtMessage, 3, 3},    {&imgBackTop, 3, 5},       {&lblSource, 4, 5},      {&cmdOptions1, 5, 5},
              {&optPointTheme, 2, 5}, {&cmdOptions2, 5, 5},      {&optRaster, 2, 5},      {&optExisting, 2, 5},
              {&lblLine, 4, 5},       {&lblSelPointTheme, 4, 5}, {&lblRasters, 4, 5},     {&lblRasterFields, 5, 5},
              {&lblLayer, 4, 5},      {&lblFields, 4, 5},        {&lbxPointLayers, 3, 5}, {&frmSelAll, 5, 5},
              {&optUseAll, 5, 5},     {&lblAll, 5, 5},           {&optUseSelected, 5, 5}, {&lblSelected, 5, 5},
              {&lbxLayers, 3, 5},     {&lbxFields, 5, 5},        {&cbxValue, 3, 5},       {&lblValue, 2, 5},
              {&lbxMean, 1, 5},       {&lbxCov, 6, 5},           {&cmdCancel, 5, 5},      {&cmdManual, 5, 5},
              {&cmdOK, 5, 5},         {&imgCornerBars, 5, 5}});
  });
}

// Moves the two connecting lines after their buttons, reading the buttons' current positions
// rather than the designed ones.
void frmCovSource::Form_Resize() {
  Guard("Form_Resize", [this] {
    const auto middle = [](forms::CommandButton& b) {
      // Dividing by 2.0 keeps the half unit and lround rounds it up: a top of 1935 and a height of
      // 301 give 2085.5, so 2086.
      return static_cast<int32_t>(std::lround(b.Top() + b.Height() / 2.0));
    };
    const int32_t a = middle(cmdOptions1);
    const int32_t b = middle(cmdOptions2);
    // At the designed width of 6135 the lines end at 4135, which lies between the buttons' left
    // edge at 3225 and their right edge at 5850.
    const int32_t x = Width() - 2000;
    Line1.SetX2(x);
    Line1.SetY1(a);
    Line1.SetY2(a);
    Line2.SetX2(x);
    Line2.SetY1(b);
    Line2.SetY2(b);
  });
}

// Lets go of the map's tables before the base class does its own unloading.
void frmCovSource::Form_Unload(int& cancel) {
  MeanTables.clear();
  CovTables.clear();
  frmCovSourceBasic::Form_Unload(cancel);
}

// Prepares the dialog for one wizard run. The lists must be filled before the sources are tested,
// because an empty list is what disables a source.
void frmCovSource::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    TakeContext(context);
    clsExtension& extension = Extension();
    // Clears all three options first, so that exactly one is set from the remembered source.
    for (forms::OptionButton* option : {&optPointTheme, &optRaster, &optExisting}) option->SetValue(false);
    // Anything other than the raster category or tables value, including a first run with nothing
    // remembered, falls back to points.
    const int32_t remembered = extension.InitialSourceOption();
    (remembered == kSourceRasterCategory ? optRaster
     : remembered == kSourceTables       ? optExisting
                                         : optPointTheme)
        .SetValue(true);
    FillPointLayers();
    FillCategoryBands();
    FillStatisticsTableLists(MapDocument->FocusMap(), MeanTables, lbxMean, CovTables, lbxCov);

    // A source the map cannot give is disabled for the dialog's life; the
    // option chosen instead may itself be disabled when the map gives none.
    if (PointLayers.empty()) {
      // Raster is chosen here without asking whether it is available, because the next test moves
      // the choice on if it is not. With neither point layers nor category bands, points passes to
      // raster and raster then passes to existing tables.
      if (optPointTheme.Value()) optRaster.SetValue(true);
      optPointTheme.SetValue(false);
      optPointTheme.SetEnabled(false);
    }
    if (CategoryBands.empty()) {
      // Points was tested above, so its enabled state is final and it can be preferred over
      // tables.
      if (optRaster.Value()) (optPointTheme.Enabled() ? optPointTheme : optExisting).SetValue(true);
      optRaster.SetValue(false);
      optRaster.SetEnabled(false);
    }
    // One kind of table alone is no use, so a missing mean table or a missing covariance table
    // disables the source.
    if (MeanTables.empty() || CovTables.empty()) {
      if (optExisting.Value()) (optPointTheme.Enabled() ? optPointTheme : optRaster).SetValue(true);
      optExisting.SetValue(false);
      optExisting.SetEnabled(false);
    }
    // Until OK stores a new record the extension holds none, so a record from an earlier run
    // cannot be taken for this one's.
    extension.SetfrmCovSourceReturn(nullptr);
    ShowInstructions(txtMessage, WithUnlistedRasters(CovSourceInstructions()));
  });
}

// Derives the whole state of the dialog from the options and list selections, so it can be called
// after any change and in any order.
void frmCovSource::CheckEnable() {
  Inner("CheckEnable", [this] {
    const bool points = optPointTheme.Value();
    // Each flag excludes the ones before it, so at most one set of controls is shown even if two
    // options were set for a moment.
    const bool raster = !points && optRaster.Value();
    const bool tables = !points && !raster && optExisting.Value();
    for (forms::Control* control : std::initializer_list<forms::Control*>{
             &lblSelPointTheme, &lbxPointLayers, &frmSelAll, &optUseAll, &optUseSelected, &lblAll, &lblSelected})
      control->SetVisible(points);
    for (forms::Control* control : std::initializer_list<forms::Control*>{&lblRasters, &lblRasterFields, &lbxLayers,
                                                                          &lbxFields, &lblValue, &cbxValue})
      control->SetVisible(raster);
    for (forms::Control* control : std::initializer_list<forms::Control*>{&lblLayer, &lblFields, &lbxMean, &lbxCov})
      control->SetVisible(tables);
    // The save options belong to the two sampled sources; with existing tables both buttons are
    // disabled and both lines turn grey.
    cmdOptions1.SetEnabled(points);
    cmdOptions2.SetEnabled(raster);
    Line1.SetBorderColor(points ? kBlack : kGrey);
    Line2.SetBorderColor(raster ? kBlack : kGrey);
    // Stays false when no source is chosen, which keeps OK disabled.
    bool next = false;
    if (points) {
      next = lbxPointLayers.ListIndex() >= 0;
    } else if (raster) {
      // The value list needs an index above 0, unlike the other lists: its first entry does not
      // count as a choice, and neither does an empty text.
      next = lbxLayers.ListIndex() >= 0 && lbxFields.ListIndex() >= 0 && cbxValue.ListIndex() > 0 &&
             !cbxValue.Text().empty();
    } else if (tables) {
      next = lbxMean.ListIndex() >= 0 && lbxCov.ListIndex() >= 0;
    }
    cmdOK.SetEnabled(next);
  });
}

// Serves both option buttons. The dialog is modal, so the call returns only once it has been
// closed.
void frmCovSource::SetAdditionalDataOptions() {
  Inner("SetAdditionalDataOptions", [this] {
    auto dialog = forms::MakeForm<frmSaveTables>();
    dialog->ArcApplication(ToolContext{HostApplication, HostApplication->Document(), Context().Extension, 0});
    dialog->Show(forms::vbModal);
  });
}

void frmCovSource::cmdOK_Click() {
  Guard("cmdOK_Click", [this] {
    clsExtension& extension = Extension();
    returnArray_ = std::make_shared<SampleSourceResult>();
    const int32_t kind = optPointTheme.Value() ? kSourcePoints
                         : optRaster.Value()   ? kSourceRasterCategory
                         : optExisting.Value() ? kSourceTables
                                               : 0;
    // Remembered before the checks below, so the next dialog opens on this source even if the
    // choice is refused now.
    extension.SetInitialSourceOption(kind);
    returnArray_->SourceKind = kind;
    if (kind == kSourceTables) {
      // The list index is used directly as the position in the vector, so list and vector must be
      // filled in the same order. CheckEnable allows OK only with both selected; an index of -1
      // would become a huge number and make at() throw.
      const auto& means = MeanTables.at(static_cast<size_t>(lbxMean.ListIndex()));
      const auto& covariance = CovTables.at(static_cast<size_t>(lbxCov.ListIndex()));
      // Returning here stores no record and leaves InputStep alone, so the user can pick other
      // tables.
      if (RefuseUnfitStatisticsTables(*means, *covariance)) return;
      returnArray_->Tables = std::make_shared<MatrixTablesRecord>(MatrixTablesRecord{means, covariance});
    } else {
      std::shared_ptr<os::Object> geodataset;
      std::string name;
      BuildSampleRecord(kind, geodataset, name);
      // An unknown spatial reference ends the wizard instead of letting the user choose again:
      // InputStep 3 is its exit value, and the cleared record and ShouldContinue flag leave
      // nothing to compute.
      if (RefuseUnknownReference(geodataset, name)) {
        extension.SetShouldContinue(false);
        extension.SetInputStep(3);
        extension.SetfrmCovReloadParams(nullptr);
        extension.SetfrmCovSourceReturn(nullptr);
        return;
      }
    }
    // The record is stored before InputStep changes, so the next step finds it in place.
    extension.SetfrmCovSourceReturn(returnArray_);
    extension.SetShouldContinue(true);
    extension.SetInputStep(2);
    // Hides the form without unloading it, so the lists and selections are still there afterwards.
    Hide();
  });
}

}  // namespace quarnel
