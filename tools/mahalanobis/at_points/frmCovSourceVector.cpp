/*
 * Collects the inputs of the point calculation in a dialog: a point layer, a mean table and a
 * covariance table. The constructor lays out the controls and wires their events; ArcApplication
 * then fills the lists from the open map. Next checks the choice and stores one record in the
 * extension, where the later steps find it. The two table vectors run parallel to their list
 * boxes, so a list index picks the table. Cancel and a failed spatial reference check clear that
 * record.
 */
#include "tools/mahalanobis/at_points/frmCovSourceVector.h"

#include "common/ErrorHandling.h"
#include "common/TextHelpers.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Table.h"
#include "shell/clsExtension.h"
#include "tools/mahalanobis/shared/PointSourceChoice.h"
#include "tools/mahalanobis/shared/StatisticsTableChoice.h"
#include "ui/CornerGrip.h"
#include "ui/DialogSupport.h"
#include "ui/messages/frmMsgBox.h"

namespace quarnel {

namespace {

constexpr const char* kCovSourceVectorSource = "frmCovSourceVector";

// The pieces form one rich-text document: the brace opened before rtf1 is closed in the last line,
// after all paragraphs. Text added to it has to stay before that brace, and a literal backslash or
// brace in the wording would need escaping.
std::string CovSourceVectorInstructions() {
  return std::string(
             "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil"
             "\\fcharset0 MS Sans Serif;}}") +
         kCrLf +
         "\\viewkind4\\uc1\\pard\\f0\\fs16 This tool will calculate the Mahalanobis distance values at a set of "
         "points, based on an existing mean vector and covariance matrix.  Optionally the tool will add the "
         "Mahalanobis values to an existing field in the attribute table, to a new field added to the attribute "
         "table, or to a new table entirely." +
         kCrLf + "\\par " + kCrLf +
         "\\par \\pard The mean vector and covariance matrix must be selected from tables currently available in "
         "your map document.   \\b Note:  \\b0 You must take care to ensure that the order of variables in the "
         "tables is the same as the order of variables you use to calculate your Mahalanobis surface.  Please refer "
         "to the manual for additional information if this does not make sense. \\f1\\fs17 " +
         kCrLf + "\\par }" + kCrLf + " " + kCrLf;
}

// Draws a rule for a label: Dashes(25) gives 50 hyphens and two blanks.
std::string Dashes(int pairs) {
  std::string out;
  for (int i = 0; i < pairs; ++i) out += "--";
  return out + "  ";
}

}  // namespace

// Members are set up in the order the class declares them, so frmSelAll exists before the four
// controls that take its address. Captions and positions follow, then the event handlers, which
// capture this and so must not outlive the form.
frmCovSourceVector::frmCovSourceVector()
    : PointSourceStep("frmCovSourceVector", kCovSourceVectorSource),
      txtMessage(this, "txtMessage"),
      imgBackTop(this, "imgBackTop"),
      lblPoints(this, "lblPoints"),
      lblLine(this, "lblLine"),
      lblSelPointTheme(this, "lblSelPointTheme"),
      lbxPointLayers(this, "lbxPointLayers"),
      frmSelAll(this, "frmSelAll"),
      optUseAll(this, "optUseAll", &frmSelAll),
      lblAll(this, "lblAll", &frmSelAll),
      optUseSelected(this, "optUseSelected", &frmSelAll),
      lblSelected(this, "lblSelected", &frmSelAll),
      imgBackBottom(this, "imgBackBottom"),
      lblSource(this, "lblSource"),
      lblLine2(this, "lblLine2"),
      lblLayer(this, "lblLayer"),
      lblFields(this, "lblFields"),
      lbxMean(this, "lbxMean"),
      lbxCov(this, "lbxCov"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Point Layer and Statistical Matrices [Step 1 of 3]:";
  f.Width = 6015 + 120;  // the client width as designed, within the sizable border
  f.Height = 6570;
  Place(txtMessage, 0, -15, 6015, 1500, 20);
  txtMessage.Design().Locked = true;
  txtMessage.Design().ScrollBars = 2;
  Place(imgBackTop, 15, 1500, 5985, 2115, 21);
  imgBackTop.Design().BorderStyle = 1;
  Place(lblPoints, 2160, 1590, 1700, 195, 22);
  lblPoints.Design().Caption = "Identify Point Layer";
  lblPoints.Design().AutoSize = true;
  lblPoints.Design().Font = {"MS Sans Serif", 8.25, true, false, false};
  Place(lblLine, 750, 1740, 4500, 195, 23);
  lblLine.Design().Caption = Dashes(25);
  lblLine.Design().AutoSize = true;
  Place(lblSelPointTheme, 1005, 1920, 1800, 195, 24);
  lblSelPointTheme.Design().Caption = "-- Select Point Layer --";
  lblSelPointTheme.Design().AutoSize = true;
  Place(lbxPointLayers, 90, 2130, 3390, 1425, 0);
  Place(frmSelAll, 3510, 2130, 2445, 1425, 1);
  frmSelAll.Design().BorderStyle = 0;
  Place(optUseAll, 75, 90, 2300, 255, 0);
  optUseAll.Design().Caption = "Analyze All Points";
  Place(lblAll, 225, 405, 2150, 255, 1);
  lblAll.Design().Caption = "n = [No Layer Selected]";
  Place(optUseSelected, 75, 750, 2300, 255, 2);
  optUseSelected.Design().Caption = "Use Only Selected Points";
  Place(lblSelected, 225, 1035, 2150, 255, 3);
  lblSelected.Design().Caption = "n = -9,999 of 20,000 points";

  Place(imgBackBottom, 0, 3645, 5985, 2520, 25);
  imgBackBottom.Design().BorderStyle = 1;
  Place(lblSource, 645, 3735, 4700, 195, 26);
  lblSource.Design().Caption = "Identify Source for Mean Vector and Covariance Matrix";
  lblSource.Design().AutoSize = true;
  lblSource.Design().Font = {"MS Sans Serif", 8.25, true, false, false};
  Place(lblLine2, 750, 3885, 4500, 195, 27);
  lblLine2.Design().Caption = Dashes(25);
  lblLine2.Design().AutoSize = true;
  Place(lblLayer, 675, 4065, 1800, 195, 28);
  lblLayer.Design().Caption = "-- Select Mean Vector --";
  lblLayer.Design().AutoSize = true;
  Place(lblFields, 3420, 4065, 2200, 195, 29);
  lblFields.Design().Caption = "-- Select Covariance Matrix --";
  lblFields.Design().AutoSize = true;
  Place(lbxMean, 90, 4290, 2850, 1815, 2);
  Place(lbxCov, 2970, 4290, 2955, 1815, 3);

  DesignButton(cmdCancel, 1397, 6225, 1065, 345, "Cancel", 4);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 2480, 6225, 1065, 345, "Manual", 5);
  DesignButton(cmdOK, 3553, 6225, 1065, 345, "Next --->", 6);
  cmdOK.Design().Default = true;
  DesignCornerGrip(imgCornerBars, 5790, 6345);

  // A table click just tests the Next button again, while a layer click goes through the base
  // step, which shows the point counts. OK and Cancel call Guard inside their own methods, so they
  // are wired without it here.
  lbxPointLayers.Click = [this] { Guard("lbxPointLayers_Click", [this] { ShowChosenPointCounts(); }); };
  lbxMean.Click = [this] { Guard("lbxMean_Click", [this] { CheckEnable(); }); };
  lbxCov.Click = [this] { Guard("lbxCov_Click", [this] { CheckEnable(); }); };
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdManual.Click = [this] { Guard("cmdManual_Click", [] { OpenUserManual(); }); };
}

void frmCovSourceVector::Form_Load() {
  Guard("Form_Load", [this] {
    LoadStep(cmdOK, {{&cmdCancel, 5, 5},        {&cmdManual, 5, 5},   {&cmdOK, 5, 5},         {&imgCornerBars, 5, 5},
                     {&lblAll, 5, 5},           {&lblSelected, 5, 5}, {&optUseAll, 5, 5},     {&optUseSelected, 5, 5},
                     {&frmSelAll, 5, 5},        {&imgBackTop, 3, 5},  {&imgBackBottom, 3, 5}, {&lbxPointLayers, 3, 5},
                     {&lblFields, 4, 5},        {&lblLayer, 4, 5},    {&lblLine, 4, 5},       {&lblLine2, 4, 5},
                     {&lblSelPointTheme, 4, 5}, {&lblSource, 4, 5},   {&lblPoints, 4, 5},     {&lbxCov, 6, 5},
                     {&lbxMean, 1, 5},          {&txtMessage, 3, 3}});
  });
}

// Drops the shared pointers to the map's tables before the base step lets go of what it holds, so
// a closed form keeps no table alive.
void frmCovSourceVector::Form_Unload(int& /*cancel*/) {
  MeanTables.clear();
  CovarianceTables.clear();
  ReleaseSourceStep();
}

// The context comes first because the fills after it read the map document. Clearing the record
// here means that a choice left by an earlier run can't be taken for this one's.
void frmCovSourceVector::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    TakeContext(context);
    FillPointLayers();
    FillStatisticsTableLists(MapDocument->FocusMap(), MeanTables, lbxMean, CovarianceTables, lbxCov);
    Extension().SetfrmMahalVectorSource(nullptr);
    ShowInstructions(txtMessage, CovSourceVectorInstructions());
  });
}

// Hands the base step the controls it works on. They are matched by position, so the order
// all-button, all-label, selected-button, selected-label matters.
PointSourceControls frmCovSourceVector::PointSource() {
  return {lbxPointLayers, optUseAll, lblAll, optUseSelected, lblSelected};
}

// A list with nothing chosen has index -1, so Next stays off until all three lists have a choice.
// With indexes 0, 2 and -1 it is disabled; cmdOK_Click relies on this when it looks up its vectors
// by these indexes.
void frmCovSourceVector::CheckEnable() {
  Inner("CheckEnable", [this] {
    cmdOK.SetEnabled(lbxPointLayers.ListIndex() >= 0 && lbxMean.ListIndex() >= 0 && lbxCov.ListIndex() >= 0);
  });
}

void frmCovSourceVector::cmdOK_Click() {
  Guard("cmdOK_Click", [this] {
    clsExtension& extension = Extension();
    // An index of -1 would turn into a huge size_t here, and at() would throw instead of reading
    // outside the vector.
    const auto& layer = PointLayers.at(static_cast<size_t>(lbxPointLayers.ListIndex()));
    auto result = std::make_shared<PointsSourceResult>();
    result->Points = std::make_shared<PointSourceRecord>();
    result->Points->Layer = layer;
    result->Points->UseAllPoints = optUseAll.Value();
    result->Points->FeatureCount = PointCount;
    result->Points->SelectedCount = SelectedPointCount;

    const auto features = layer->FeatureClass();
    const auto reference = features ? features->SpatialReference() : nullptr;
    std::string reason;
    if (!reference) {
      reason = "is missing a spatial reference.  This function must know the spatial reference in order ";
    } else if (host::TryQuery<host::UnknownCoordinateSystem>(reference)) {
      reason = "has an unknown spatial reference.  This function must know the spatial reference in order ";
    }
    // Either reason is the middle of a sentence: the layer name comes before it and "to ensure
    // that the point locations align" completes it, so a new reason must end in the same way.
    if (!reason.empty()) {
      const std::string message =
          std::string("WARNING:") + kCrLf + std::string(45, '-') + kCrLf + "Your Point dataset (" + layer->Name() +
          ") " + reason +
          "to ensure that the point locations align correctly with the Mahalanobis input variable datasets. " +
          "Please define the spatial reference of your Point dataset before running this function.";
      auto box = forms::MakeForm<frmMsgBox>();
      box->theParameters({HostApplication, kLayoutOK, "ERROR: Unknown or Missing Spatial Reference:", message});
      box->Show(forms::vbModal);
      // The form stays open after this refusal, so the user can choose another layer. Withdrawing
      // the record and the go-ahead keeps RunWizard from passing this layer on to step 3.
      extension.SetShouldContinue(false);
      extension.SetfrmMahalVectorSource(nullptr);
      return;
    }

    const auto& means = MeanTables.at(static_cast<size_t>(lbxMean.ListIndex()));
    const auto& covariance = CovarianceTables.at(static_cast<size_t>(lbxCov.ListIndex()));
    // On a refusal the method ends before anything is stored; the result built so far is dropped
    // with its last shared pointer.
    if (RefuseUnfitStatisticsTables(*means, *covariance)) return;
    result->Tables = std::make_shared<MatrixTablesRecord>(MatrixTablesRecord{means, covariance});
    // Record and go-ahead are set before Hide, since RunWizard reads both once step 1 has ended.
    // Hiding instead of unloading keeps the lists and the choices for a return to this step.
    extension.SetfrmMahalVectorSource(result);
    extension.SetShouldContinue(true);
    extension.SetInputStep(2);
    Hide();
  });
}

// The go-ahead and the record are cleared before the unload, so the code that resumes after the
// form closes already finds the run called off.
void frmCovSourceVector::cmdCancel_Click() {
  Guard("cmdCancel_Click", [this] {
    Extension().SetShouldContinue(false);
    Extension().SetfrmMahalVectorSource(nullptr);
    forms::Unload(*this);
  });
}

}  // namespace quarnel
