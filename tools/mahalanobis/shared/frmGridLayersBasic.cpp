// The variables step: layout, the lists of available and chosen variables,
// the tabs, the order buttons and Back. Next and the variable order of the
// points wizard are in frmGridLayersBasicNext.cpp.

#include "tools/mahalanobis/shared/frmGridLayersBasic.h"

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/Layers.h"
#include "common/TextHelpers.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"

namespace quarnel {

namespace {

constexpr const char* kGridLayersBasicSource = "general_tools\\Mahalanobis\\Code\\frmGridLayersBasic";
// These values are compared with TabStrip1.SelectedItem(), so they must follow the order in which
// the constructor lists the tabs. A tab inserted ahead of another needs new numbers here.
constexpr int kRasterTab = 1;
constexpr int kPolygonTab = 2;
constexpr int kOrderTab = 3;

// The outermost brace stays open at the end of this head. Instructions() closes it with its last
// "\par }" piece, and the \f0 and \f1 switches in those pieces refer to the two fonts declared
// here.
const char* const kRtfHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 "
    "MS Sans Serif;}}";

}  // namespace

frmGridLayersBasic::frmGridLayersBasic() : frmGridLayersBasic("frmGridLayersBasic", kGridLayersBasicSource) {}

// The protected form takes the form name and source so that a derived step can pass its own. The
// two labels and two lists of the polygon tab get Frame1 as parent, so their positions below count
// from the frame's corner and not from the form's.
frmGridLayersBasic::frmGridLayersBasic(const char* formName, const char* source)
    : WizardStep(formName, source),
      txtMessage(this, "txtMessage"),
      imgBackTop(this, "imgBackTop"),
      TabStrip1(this, "TabStrip1"),
      Frame1(this, "Frame1"),
      lblPolygon(this, "lblPolygon", &Frame1),
      lblField(this, "lblField", &Frame1),
      lbxPolygonThemes(this, "lbxPolygonThemes", &Frame1),
      lbxFields(this, "lbxFields", &Frame1),
      lbxSingleBandLayers(this, "lbxSingleBandLayers"),
      txtFields(this, "txtFields"),
      cmdRemove(this, "cmdRemove"),
      cmdAdd(this, "cmdAdd"),
      lblSelected(this, "lblSelected"),
      lbxSelected(this, "lbxSelected"),
      cmdShiftAllUp(this, "cmdShiftAllUp"),
      cmdShiftUp(this, "cmdShiftUp"),
      cmdShiftDown(this, "cmdShiftDown"),
      cmdShiftAllDown(this, "cmdShiftAllDown"),
      imgBackChoices(this, "imgBackChoices"),
      optExact(this, "optExact"),
      imgIcon(this, "imgIcon"),
      optNeighborhood(this, "optNeighborhood"),
      cmdBack(this, "cmdBack"),
      cmdManual(this, "cmdManual"),
      cmdCancel(this, "cmdCancel"),
      cmdOK(this, "cmdOK"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Width = 5250;
  f.Height = 11730;
  Place(txtMessage, 0, 0, 5250, 1080, 20);
  txtMessage.Design().Locked = true;
  txtMessage.Design().ScrollBars = 2;
  Place(imgBackTop, 15, 1080, 5220, 4695, 21);
  imgBackTop.Design().BorderStyle = 1;
  Place(TabStrip1, 90, 1155, 5085, 2340, 0);
  TabStrip1.Design().tabs = {{"Raster Layers", "Raster", 1, true},
                             {"Polygon Layers", "Polygon", 2, false},
                             {"Variable Order [from table]", "Order", 3, false}};
  TabStrip1.Design().selected = 1;
  Place(Frame1, 165, 1590, 4950, 1860, 22);
  Frame1.Design().BorderStyle = 0;
  Place(lblPolygon, 435, 0, 1905, 195, 0);
  lblPolygon.Design().Caption = "-- Select Polygon Theme --";
  Place(lblField, 2970, 0, 1755, 195, 1);
  lblField.Design().Caption = "-- Select Attribute Field --";
  Place(lbxPolygonThemes, 0, 210, 2730, 1620, 2);
  Place(lbxFields, 2760, 210, 2160, 1620, 3);
  // This list and txtFields are laid out below the button row, which ends at 7005. Form_Load moves
  // them up into the tab area before the form is fitted to its working size on screen.
  Place(lbxSingleBandLayers, 150, 7080, 4920, 1815, 1);
  // Several rows may be selected at once, which is why cmdAdd_Click walks through the whole list
  // and CheckEnable looks at SelCount instead of ListIndex.
  lbxSingleBandLayers.Design().MultiSelect = 2;
  Place(txtFields, 120, 9000, 4920, 1815, 2);
  auto& fields = txtFields.Design();
  fields.Text = "txtFields";
  fields.MultiLine = true;
  fields.ScrollBars = 2;
  fields.Locked = true;
  // A fixed-width font is needed here: FillVariableOrder pads the names with dots to line up the
  // means, and that works when all characters have the same width.
  fields.Font = {"Courier New", 8.25, false, false, false};
  fields.BackColor = forms::vbButtonFace;
  DesignButton(cmdRemove, 2940, 3570, 855, 315, "Remove", 3);
  DesignButton(cmdAdd, 3825, 3570, 855, 315, "Add", 4);
  Place(lblSelected, 120, 3690, 2460, 195, 23);
  lblSelected.Design().Caption = "- Selected Mahalanobis Variables -";
  Place(lbxSelected, 75, 3915, 4605, 1815, 5);
  const struct {
    forms::CommandButton* button;
    int32_t top;
    const char* tip;
    DialogPicture picture;
  } shifts[] = {{&cmdShiftAllUp, 3945, "Shift to Top", DialogPicture::ShiftToTop},
                {&cmdShiftUp, 4395, "Shift Up", DialogPicture::ShiftUp},
                {&cmdShiftDown, 4845, "Shift Down", DialogPicture::ShiftDown},
                {&cmdShiftAllDown, 5295, "Shift to Bottom", DialogPicture::ShiftToBottom}};
  // Tab order continues after lbxSelected, which has 5. The four shift buttons take 6 to 9, and
  // optExact follows with 10, so a fifth entry in the table would collide with it.
  int32_t tab = 6;
  for (const auto& s : shifts) {
    DesignButton(*s.button, 4755, s.top, 405, 435, "", tab++);
    DesignPictureButton(*s.button, s.picture);
    s.button->Design().ToolTipText = s.tip;
  }
  Place(imgBackChoices, 15, 5805, 5220, 795, 24);
  imgBackChoices.Design().BorderStyle = 1;
  Place(optExact, 330, 5925, 3060, 270, 10);
  optExact.Design().Caption = "Exact Cell Value at Point";
  Place(imgIcon, 2145, 6000, 960, 450, 25);
  Place(optNeighborhood, 330, 6255, 4710, 240, 11);
  optNeighborhood.Design().Caption = "Interpolate Value from Four Closest Cells      [Rasters Only]";
  DesignButton(cmdBack, 435, 6660, 1065, 345, "<--- Back", 12);
  DesignButton(cmdManual, 1545, 6660, 1065, 345, "Manual", 13);
  DesignButton(cmdCancel, 2655, 6660, 1065, 345, "Cancel", 14);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdOK, 3750, 6660, 1065, 345, "Next -->", 15);
  cmdOK.Design().Default = true;
  DesignCornerGrip(imgCornerBars, 5010, 6765);

  // TabStrip1_Click has no error guard of its own, so the handler supplies one. Handlers such as
  // cmdAdd_Click and cmdBack_Click guard themselves and are called directly.
  TabStrip1.Click = [this] { Guard("TabStrip1_Click", [this] { TabStrip1_Click(); }); };
  lbxPolygonThemes.Click = [this] { lbxPolygonThemes_Click(); };
  for (forms::ListBox* list : {&lbxSingleBandLayers, &lbxFields, &lbxSelected}) {
    // The pointer is captured by value because the loop variable is gone when the click comes. The
    // name for the error report is put together at click time.
    list->Click = [this, list] { Guard((list->Name() + "_Click").c_str(), [this] { CheckEnable(); }); };
  }
  for (forms::OptionButton* option : {&optExact, &optNeighborhood}) {
    option->Click = [this, option] { Guard((option->Name() + "_Click").c_str(), [this] { CheckEnable(); }); };
  }
  cmdAdd.Click = [this] { cmdAdd_Click(); };
  cmdRemove.Click = [this] { cmdRemove_Click(); };
  // The four shift buttons differ in the target row they compute from the selected row and the
  // number of variables. Shift takes a plain function pointer, so these inner lambdas cannot
  // capture anything.
  cmdShiftAllUp.Click = [this] { Shift("cmdShiftAllUp_Click", [](int32_t, int32_t) { return 0; }); };
  cmdShiftUp.Click = [this] { Shift("cmdShiftUp_Click", [](int32_t row, int32_t) { return row - 1; }); };
  cmdShiftDown.Click = [this] { Shift("cmdShiftDown_Click", [](int32_t row, int32_t) { return row + 1; }); };
  cmdShiftAllDown.Click = [this] { Shift("cmdShiftAllDown_Click", [](int32_t, int32_t n) { return n - 1; }); };
  cmdBack.Click = [this] { cmdBack_Click(); };
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdManual.Click = [this] { Guard("cmdManual_Click", [] { OpenUserManual(); }); };
}

// Brings the design layout into its working shape: the raster list and the order text go to the
// same spot under the tab headers, where TabStrip1_Click shows one body at a time. The closing
// CheckEnable gives the buttons a state that matches the lists.
void frmGridLayersBasic::Form_Load() {
  Guard("Form_Load", [this] {
    PlaceStep();
    SetWidth(5370);
    FitHeightToButton(*this, cmdOK);
    // The three tab bodies share the area under the tab headers.
    lbxSingleBandLayers.Move(165, 1605);
    txtFields.Move(165, 1605);
    RegisterAnchors({{&cmdAdd, 5, 5},          {&cmdBack, 5, 5},
                     {&cmdCancel, 5, 5},       {&cmdManual, 5, 5},
                     {&cmdOK, 5, 5},           {&cmdRemove, 5, 5},
                     {&cmdShiftAllDown, 5, 5}, {&cmdShiftAllUp, 5, 5},
                     {&cmdShiftDown, 5, 5},    {&cmdShiftUp, 5, 5},
                     {&Frame1, 3, 3},          {&imgBackChoices, 3, 5},
                     {&imgBackTop, 3, 3},      {&imgCornerBars, 5, 5},
                     {&imgIcon, 4, 5},         {&lblField, 4, 2},
                     {&lblPolygon, 4, 2},      {&lblSelected, 2, 5},
                     {&lbxFields, 5, 3},       {&lbxPolygonThemes, 3, 3},
                     {&lbxSelected, 3, 5},     {&lbxSingleBandLayers, 3, 3},
                     {&txtFields, 3, 3},       {&TabStrip1, 3, 3},
                     {&optExact, 2, 5},        {&optNeighborhood, 2, 5},
                     {&txtMessage, 3, 2}});
    CheckEnable();
  });
}

// Each piece ends up on its own line of the RTF source. For a mode other than the two handled here
// the pieces stay empty and so does the returned text.
std::string frmGridLayersBasic::Instructions() const {
  std::vector<std::string> pieces;
  if (WizardMode == kStatisticsWizard) {
    pieces = {kRtfHead,
              "\\viewkind4\\uc1\\pard\\f0\\fs16 Select the raster or polygon datasets to build the statistical "
              "matrices from.  For raster datasets, you have the option to use either the exact cell value at each "
              "point or an interpolated value from the four nearest points.  Please refer to the manual for "
              "details.\\f1\\fs17 ",
              "\\par }", " "};
  } else if (WizardMode == kPointsWizard) {
    pieces = {kRtfHead,
              "\\viewkind4\\uc1\\pard\\f0\\fs16 Select the raster or polygon datasets to extract the sample data "
              "from.  These layers should correspond with the variables used to generate the mean vector and "
              "covariance matrix. \\b Important:\\b0   Be sure to sort these layers into the correct order!  Click "
              "the \"Variable Order\" tab to see the order of variables listed in the specified Covariance Matrix "
              "(selected in the previous dialog).",
              "\\par ",
              "\\par \\pard For raster datasets, you have the option to use either the exact cell value at each "
              "point or an interpolated value from the four nearest points.  \\f1\\fs17 ",
              "\\par }",
              " "};
  }
  std::string text;
  for (const std::string& piece : pieces) text += piece + kCrLf;
  return text;
}

// Starts a run from nothing: it stores the context, empties the lists and the vectors behind them,
// collects the candidates from the focus map, restores the remembered tab and cell-value choice,
// and then fills the lists. WizardMode has to be set before the captions and Instructions(), which
// both depend on it.
void frmGridLayersBasic::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    KeepContext(context);
    HostApplication = context.Application;
    MapDocument = context.Document;
    WizardMode = context.WizardMode;
    if (WizardMode == kStatisticsWizard) SetCaption("Matrix Variables [Step 2 of 3]:");
    if (WizardMode == kPointsWizard) SetCaption("Mahalanobis Variables [Step 2 of 3]:");
    // The raster wizard's step writes its own plain instructions.
    if (WizardMode != kRasterWizard) txtMessage.SetTextRTF(Instructions());
    clsExtension& extension = Extension();
    extension.SetShouldContinue(false);
    lbxSingleBandLayers.Clear();
    lbxPolygonThemes.Clear();
    lbxFields.Clear();
    const auto layers = ReturnLayersByType(MapDocument->FocusMap(), kLayerRaster | kLayerPolygon);
    // The candidates, names, row maps and chosen records refer to one another by index, so they
    // are emptied together. Keeping one of them from an earlier run would leave indexes that point
    // at other layers.
    RasterCandidates.clear();
    RasterNames.clear();
    PolygonCandidates.clear();
    FieldObjects.clear();
    FieldIndexes.clear();
    selectedVariables_.clear();
    RasterRowMap.clear();
    PolygonRowMap.clear();
    for (const host::Variant& element : layers->Elements()) {
      const auto layer = element.As<host::Layer>();
      if (!layer->Valid()) continue;
      if (auto features = host::TryQuery<host::FeatureLayer>(layer)) {
        // A candidate's index is its position in its own vector. Entries are not removed during a
        // run, just marked as taken, so the index stays a valid key for the row maps, for
        // RasterNames and for MahalVariableRecord::CandidateIndex.
        PolygonCandidates.push_back({features, static_cast<int32_t>(PolygonCandidates.size()), true});
      } else if (auto rasterLayer = host::TryQuery<host::RasterLayer>(layer)) {
        const auto raster = rasterLayer->Raster();
        // A layer without a raster counts as having 0 bands, so the loop below adds nothing for
        // it.
        const int32_t bands = raster ? raster->BandCount() : 0;
        if (bands == 1) {
          // With one band the raster itself is stored, while a layer with more bands stores the
          // separate band objects. VariableReference handles both kinds of object, so a change
          // here has to be matched there.
          RasterCandidates.push_back({raster, static_cast<int32_t>(RasterCandidates.size()), true});
          RasterNames.push_back(layer->Name());
        } else {
          for (int32_t i = 0; i < bands; ++i) {
            RasterCandidates.push_back({raster->Item(i), static_cast<int32_t>(RasterCandidates.size()), true});
            // A three-band layer named Scene gives "Scene -- [Band 1]" to "Scene -- [Band 3]"; the
            // band items count from 0, the shown numbers from 1. RasterNames grows in step with
            // RasterCandidates, because both are read with the same index.
            RasterNames.push_back(layer->Name() + " -- [Band " + std::to_string(i + 1) + "]");
          }
        }
      }
    }
    lbxPolygonThemes.SetListIndex(-1);
    lbxSingleBandLayers.SetListIndex(-1);
    int32_t tab = extension.RasterTabIndex();
    // Just the raster and polygon tabs may be reopened. A remembered 0 or 3 falls back to 1, and
    // the corrected value is written back to the extension.
    if (tab < kRasterTab || tab > kPolygonTab) {
      tab = kRasterTab;
      extension.SetRasterTabIndex(kRasterTab);
    }
    TabStrip1.SetSelectedItem(tab);
    // Restores the choice that cmdOK_Click stored when Next was last accepted.
    const bool interpolate = extension.UseInterpCellValue();
    (interpolate ? optNeighborhood : optExact).SetValue(true);
    // Drops a result left by an earlier run, so that what is found there later comes from this
    // one.
    extension.SetfrmGridLayersReturn(nullptr);
    BuildAvailableLists();
    BuildSelectedList(-1);
    CheckEnable();
  });
}

// Adapts the step to what was chosen in step 1. This cannot be done in ArcApplication, which runs
// before the first step is shown, and it is repeated on each activation because the user may go
// back and choose differently.
void frmGridLayersBasic::Form_Activate() {
  Guard("Form_Activate", [this] {
    clsExtension& extension = Extension();
    // Clears the true that an earlier Back or Next left behind; those two buttons set it again.
    extension.SetShouldContinue(false);
    if (WizardMode == kStatisticsWizard) {
      const auto source = extension.frmCovSourceReturn();
      const bool points = (source ? source->SourceKind : 0) == kSourcePoints;
      // Exact or interpolated values are offered when the samples come from points. For another
      // source, or none, the icon takes the place of the two options.
      imgIcon.SetVisible(!points);
      optExact.SetVisible(points);
      optNeighborhood.SetVisible(points);
      // Activation can happen repeatedly, so the count of 3 makes sure the order tab is removed
      // once. TabStrip1_Click then brings the visible body and the buttons in line with the tab
      // that is now selected.
      if (TabStrip1.Tabs().Count() == 3) {
        TabStrip1.Tabs().Remove(kOrderTab);
        TabStrip1_Click();
      }
    } else if (WizardMode == kPointsWizard) {
      imgIcon.SetVisible(false);
      optExact.SetVisible(true);
      optNeighborhood.SetVisible(true);
      if (const auto source = extension.frmMahalVectorSource(); source && source->Tables) {
        // Filling the order also sets covarianceVariableCount_, on which Next depends in this
        // mode, so CheckEnable has to follow.
        FillVariableOrder(*source->Tables);
        CheckEnable();
      }
    }
  });
}

// Lets go of the map document, the application and the layer, raster and field objects held by the
// vectors, before the base step releases its own part. Back and Next hide the form instead, which
// keeps the user's choices for a return to this step.
void frmGridLayersBasic::Form_Unload(int& /*cancel*/) {
  MapDocument.reset();
  HostApplication.reset();
  RasterCandidates.clear();
  RasterNames.clear();
  PolygonCandidates.clear();
  FieldObjects.clear();
  FieldIndexes.clear();
  selectedVariables_.clear();
  RasterRowMap.clear();
  PolygonRowMap.clear();
  ReleaseStep();
}

// Rebuilds both lists from the candidates that are still available and records for each row which
// candidate it shows. With candidates 0, 1 and 2 and 1 already chosen, the rows are numbered 1 and
// 2 and the row map holds 0 and 2, so row 1 leads to candidate 2. Callers must not use row numbers
// read before the call.
void frmGridLayersBasic::BuildAvailableLists() {
  Guard("BuildAvailableLists", [this] {
    lbxPolygonThemes.Clear();
    // The polygon list loses its selection in the rebuild, so the fields shown for it go too,
    // together with the two vectors that run parallel to lbxFields.
    lbxFields.Clear();
    FieldObjects.clear();
    FieldIndexes.clear();
    lbxSingleBandLayers.Clear();
    PolygonRowMap.clear();
    RasterRowMap.clear();
    for (const VariableCandidate& candidate : PolygonCandidates) {
      if (!candidate.available) continue;
      const auto layer = host::Query<host::FeatureLayer>(candidate.object);
      // The number is taken before the push below, hence the + 1. AddItem and push_back must stay
      // paired, or rows and candidates drift apart.
      lbxPolygonThemes.AddItem(std::to_string(PolygonRowMap.size() + 1) + "] " + layer->Name());
      PolygonRowMap.push_back(candidate.index);
    }
    for (const VariableCandidate& candidate : RasterCandidates) {
      if (!candidate.available) continue;
      lbxSingleBandLayers.AddItem(std::to_string(RasterRowMap.size() + 1) + "] " +
                                  RasterNames.at(static_cast<size_t>(candidate.index)));
      RasterRowMap.push_back(candidate.index);
    }
  });
}

// Shows selectedVariables_ in its own order, so a row of lbxSelected is directly an index into
// that vector and no row map is needed. The argument is the row to select afterwards, with -1 for
// none.
void frmGridLayersBasic::BuildSelectedList(int32_t row) {
  Inner("BuildSelectedList", [&] {
    lbxSelected.Clear();
    int32_t k = 0;
    for (const auto& record : selectedVariables_) {
      std::string kind = record->Kind;
      // Works on a copy, so the record keeps its Kind as it was. Letters outside a to z are left
      // unchanged.
      for (char& c : kind) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      std::string text = std::to_string(++k) + "] " + kind + ": " + record->DisplayName;
      if (!record->IsRaster()) text += "  [Field = " + (record->Field ? record->Field->Name() : "") + "]";
      lbxSelected.AddItem(text);
    }
    lbxSelected.SetListIndex(row);
  });
}

// Shows the body of the selected tab and hides the others. The controls inside Frame1 are switched
// along with the frame. What Add requires differs from tab to tab, hence the CheckEnable at the
// end.
void frmGridLayersBasic::TabStrip1_Click() {
  const int tab = TabStrip1.SelectedItem();
  lbxSingleBandLayers.SetVisible(tab == kRasterTab);
  for (forms::Control* control :
       std::initializer_list<forms::Control*>{&Frame1, &lbxPolygonThemes, &lbxFields, &lblPolygon, &lblField})
    control->SetVisible(tab == kPolygonTab);
  txtFields.SetVisible(tab == kOrderTab);
  CheckEnable();
}

// Sets the buttons from the current selections and must run after each change to them. The
// handlers rely on it: cmdAdd_Click, cmdRemove_Click and Shift use the selected row as an index
// without testing for -1 first.
void frmGridLayersBasic::CheckEnable() {
  Inner("CheckEnable", [this] {
    const int tab = TabStrip1.SelectedItem();
    if (tab == kRasterTab) {
      cmdAdd.SetEnabled(lbxSingleBandLayers.SelCount() > 0);
    } else if (tab == kPolygonTab) {
      cmdAdd.SetEnabled(lbxPolygonThemes.ListIndex() >= 0 && lbxFields.ListIndex() >= 0);
    } else {
      cmdAdd.SetEnabled(false);
    }
    const int32_t row = lbxSelected.ListIndex();
    const int32_t count = lbxSelected.ListCount();
    cmdRemove.SetEnabled(row >= 0);
    // With three variables, row 0 can just move down, row 1 both ways and row 2 just up. With no
    // selection the row is -1 and all four shift buttons are off.
    cmdShiftAllUp.SetEnabled(row > 0);
    cmdShiftUp.SetEnabled(row > 0);
    cmdShiftDown.SetEnabled(row >= 0 && row < count - 1);
    cmdShiftAllDown.SetEnabled(row >= 0 && row < count - 1);
    if (WizardMode == kStatisticsWizard || WizardMode == kRasterWizard) {
      cmdOK.SetEnabled(count >= 1);
    } else if (WizardMode == kPointsWizard) {
      // The variables are matched to the covariance table by position, so the counts must agree.
      // The test for at least one keeps Next off while the table's count is still 0 and nothing
      // has been chosen.
      cmdOK.SetEnabled(count >= 1 && count == covarianceVariableCount_);
    } else {
      cmdOK.SetEnabled(false);
    }
  });
}

// Lists the numeric fields of the clicked polygon layer. lbxFields, FieldObjects and FieldIndexes
// are filled in the same pass, so one row number is valid for all three.
void frmGridLayersBasic::lbxPolygonThemes_Click() {
  Guard("lbxPolygonThemes_Click", [this] {
    lbxFields.Clear();
    FieldObjects.clear();
    FieldIndexes.clear();
    const int32_t row = lbxPolygonThemes.ListIndex();
    if (row >= 0) {
      // Goes from the list row to the candidate through the row map, because chosen layers are
      // left out of the list and the row alone would point at the wrong one.
      const auto& candidate = PolygonCandidates.at(static_cast<size_t>(PolygonRowMap.at(static_cast<size_t>(row))));
      const auto features = host::Query<host::FeatureLayer>(candidate.object)->FeatureClass();
      const auto fields = features->Fields();
      for (int32_t i = 0; i < fields->FieldCount(); ++i) {
        const auto field = fields->Field(i);
        if (!FieldIsNumeric(field)) continue;
        lbxFields.AddItem(field->Name());
        FieldObjects.push_back(field);
        // Stores the position among all fields of the layer, not among the numeric ones. With
        // fields Name, Area and Depth, of which the last two are numeric, rows 0 and 1 store 1 and
        // 2.
        FieldIndexes.push_back(i);
      }
    }
    CheckEnable();
  });
}

// Turns the selection on the current tab into records at the end of selectedVariables_ and marks
// their candidates as taken. The lists are rebuilt after the loop, since the row map and the
// selection must hold still while the rows are read.
void frmGridLayersBasic::cmdAdd_Click() {
  Guard("cmdAdd_Click", [this] {
    const int tab = TabStrip1.SelectedItem();
    if (tab == kRasterTab) {
      // Goes from top to bottom, so several rasters added together are appended in list order,
      // whatever order they were clicked in.
      for (int32_t row = 0; row < lbxSingleBandLayers.ListCount(); ++row) {
        if (!lbxSingleBandLayers.Selected(row)) continue;
        // This has to be a reference: the flag set below must reach the stored candidate, or the
        // layer would be offered again after the rebuild.
        VariableCandidate& candidate =
            RasterCandidates.at(static_cast<size_t>(RasterRowMap.at(static_cast<size_t>(row))));
        candidate.available = false;
        auto record = std::make_shared<MahalVariableRecord>();
        record->CandidateIndex = candidate.index;
        record->Kind = kRasterVariable;
        record->Dataset = candidate.object;
        record->DisplayName = RasterNames.at(static_cast<size_t>(candidate.index));
        selectedVariables_.push_back(record);
      }
    } else if (tab == kPolygonTab) {
      const int32_t row = lbxPolygonThemes.ListIndex();
      const int32_t field = lbxFields.ListIndex();
      VariableCandidate& candidate =
          PolygonCandidates.at(static_cast<size_t>(PolygonRowMap.at(static_cast<size_t>(row))));
      // Takes the whole layer out of the list, not just the field, so a polygon layer contributes
      // one field at a time until it is removed again.
      candidate.available = false;
      auto record = std::make_shared<MahalVariableRecord>();
      record->CandidateIndex = candidate.index;
      record->Kind = kPolygonVariable;
      record->Dataset = candidate.object;
      record->DisplayName = host::Query<host::FeatureLayer>(candidate.object)->Name();
      // Both values come from the same row of lbxFields. They must be read before
      // BuildAvailableLists, which empties the two vectors.
      record->FieldIndex = FieldIndexes.at(static_cast<size_t>(field));
      record->Field = FieldObjects.at(static_cast<size_t>(field));
      selectedVariables_.push_back(record);
    }
    BuildAvailableLists();
    BuildSelectedList(-1);
    CheckEnable();
  });
}

// Undoes an Add: the candidate becomes available again and the record is dropped. The layer
// returns to its former place in the list, because BuildAvailableLists follows the candidate
// order.
void frmGridLayersBasic::cmdRemove_Click() {
  Guard("cmdRemove_Click", [this] {
    const int32_t row = lbxSelected.ListIndex();
    const auto record = selectedVariables_.at(static_cast<size_t>(row));
    // CandidateIndex counts within its own kind, so the kind must pick the vector; raster 0 and
    // polygon layer 0 are different entries.
    auto& candidates = record->IsRaster() ? RasterCandidates : PolygonCandidates;
    candidates.at(static_cast<size_t>(record->CandidateIndex)).available = true;
    selectedVariables_.erase(selectedVariables_.begin() + row);
    BuildAvailableLists();
    BuildSelectedList(-1);
    CheckEnable();
  });
}

// Moves the selected variable by taking it out and inserting it at the row that place computes.
// The count is taken before the removal, so the target is a row of the full list. With A, B, C and
// row 0 sent to the bottom, the target is 3 - 1 = 2; removal leaves B, C and insertion at 2 gives
// B, C, A.
void frmGridLayersBasic::Shift(const char* procedure, int32_t (*place)(int32_t row, int32_t count)) {
  Guard(procedure, [&] {
    const int32_t row = lbxSelected.ListIndex();
    const int32_t count = static_cast<int32_t>(selectedVariables_.size());
    const auto record = selectedVariables_.at(static_cast<size_t>(row));
    selectedVariables_.erase(selectedVariables_.begin() + row);
    const int32_t target = place(row, count);
    selectedVariables_.insert(selectedVariables_.begin() + target, record);
    // The moved variable stays selected, so pressing the same button again moves it further.
    BuildSelectedList(target);
    CheckEnable();
  });
}

// Returns to step 1 without a result. The form is hidden and not unloaded, so the chosen variables
// are still there when the user comes forward again.
void frmGridLayersBasic::cmdBack_Click() {
  Guard("cmdBack_Click", [this] {
    clsExtension& extension = Extension();
    extension.SetShouldContinue(true);
    extension.SetInputStep(1);
    extension.SetfrmGridLayersReturn(nullptr);
    Hide();
  });
}

// Ends the run: there is no result, the continue flag is false, and unloading the form empties its
// lists through Form_Unload.
void frmGridLayersBasic::cmdCancel_Click() {
  Guard("cmdCancel_Click", [this] {
    Extension().SetfrmGridLayersReturn(nullptr);
    Extension().SetShouldContinue(false);
    forms::Unload(*this);
  });
}

}  // namespace quarnel
