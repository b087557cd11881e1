/*
 * Pairs the R variables with layers of the map and turns the choices into an ImportStep3Result.
 * ArcApplication has to run first: it derives the labels from step 2's files, builds the layer
 * entries, preselects by name and lays stored choices over that. Texts, objects and short names of
 * the entries are parallel vectors, and a row's list index is the subscript into all three, with 0
 * for the prompt. Picking a layer refills that row's field list and retests the Next button. Next
 * and Back store the rows in the extension with the number of the following step, then hide the
 * form.
 */
#include "tools/import_r/frmRImport_3.h"

#include "common/ErrorHandling.h"
#include "common/ExportedPolygonFields.h"
#include "common/FieldsAndBands.h"
#include "common/Layers.h"
#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Field.h"
#include "shell/clsExtension.h"
#include "tools/import_r/ImportStep2Result.h"
#include "tools/import_r/ImportStep3Result.h"
#include "ui/CornerGrip.h"

namespace quarnel {
namespace {

constexpr const char* kRImport3Source = "frmRImport_3";
// Entry 0 of every layer list. A row standing on it counts as not chosen and keeps Next disabled.
constexpr const char* kPlaceholder = "Select Layer from List Below...";
constexpr int32_t kButtonHeight = 345;
// Equals what LayOut computes for ten rows: the last field list's top, 11025, plus 480.
constexpr int32_t kTenRowFrameHeight = 11505;

// Tops of the label, layer list, field label and field list of rows 1 to 10.
constexpr int32_t kRowTops[kVariableRows][4] = {
    {480, 705, 1140, 1095},   {1585, 1810, 2250, 2198},    {2690, 2915, 3345, 3301}, {3795, 4020, 4455, 4404},
    {4900, 5125, 5550, 5507}, {6005, 6230, 6660, 6610},    {7110, 7335, 7755, 7713}, {8215, 8440, 8865, 8816},
    {9320, 9545, 9960, 9919}, {10425, 10650, 11070, 11025}};

std::string Numbered(const char* name, int32_t k) { return name + std::to_string(k); }

}  // namespace

// Names "slope", "Slope", "slp", "SLP" give "slope [aka slp]": the second equals the first and the
// fourth equals the third when case is ignored. When nothing differs, the plain Centroids name is
// returned without brackets.
std::string VariableLabel(const std::string& c, const std::string& b, const std::string& p, const std::string& e) {
  std::vector<std::string> names{c};
  // Each name is compared with the names of the files before it, listed or not.
  if (!EqualsIgnoringCase(b, c)) names.push_back(b);
  if (!EqualsIgnoringCase(p, c) && !EqualsIgnoringCase(p, b)) names.push_back(p);
  if (!EqualsIgnoringCase(e, c) && !EqualsIgnoringCase(e, b) && !EqualsIgnoringCase(e, p)) names.push_back(e);
  if (names.size() == 1) return c;
  std::string label = c + " [aka ";
  for (size_t i = 1; i < names.size(); ++i) label += (i > 1 ? ", " : "") + names[i];
  return label + "]";
}

// k counts from 1, and kRowTops is read at k - 1. The layer lists take the odd and the field lists
// the even numbers from 1 to 20, so the four buttons can go on with 21 to 24.
frmRImport_3::VariableRow::VariableRow(forms::Form* form, int32_t k)
    : lblVar(form, Numbered("lblVar", k)),
      lblVarTrueName(form, Numbered("lblVarTrueName", k)),
      cbxLayers(form, Numbered("cbxLayers", k)),
      lblAttField(form, Numbered("lblAttField", k)),
      cbxFields(form, Numbered("cbxFields", k)) {
  const auto& tops = kRowTops[k - 1];
  // "Variable #10:" is longer, so its label starts 90 further left and is 90 wider. Both forms end
  // at 1170 (315 + 855 and 225 + 945), which keeps the true names in one column from 1230.
  Place(lblVar, k == 10 ? 225 : 315, tops[0], k == 10 ? 945 : 855, 195, 100 + k);
  lblVar.Design().Caption = "Variable #" + std::to_string(k) + ":";
  lblVar.Design().Alignment = 1;
  lblVar.Design().AutoSize = true;
  Place(lblVarTrueName, 1230, tops[0], 4035, 210, 120 + k);
  lblVarTrueName.Design().Caption = "Label1";
  lblVarTrueName.Design().Font.Bold = true;
  Place(cbxLayers, 555, tops[1], 4350, 315, 2 * k - 1);
  cbxLayers.Design().Style = 2;
  Place(lblAttField, 1695, tops[2], 1005, 195, 140 + k);
  lblAttField.Design().Caption = "Attribute Field:";
  lblAttField.Design().Alignment = 1;
  lblAttField.Design().AutoSize = true;
  Place(cbxFields, 2745, tops[3], 1875, 315, 2 * k);
  cbxFields.Design().Style = 2;
}

// Builds ten rows whatever the number of variables; ArcApplication later hides the spare ones and
// LayOut moves the buttons up beneath the last row shown.
frmRImport_3::frmRImport_3()
    : ImportStepDialog("frmRImport_3", kRImport3Source),
      lblStart(this, "lblStart"),
      imgBack(this, "imgBack"),
      cmdBack(this, "cmdBack"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgCornerBars(this, "imgCornerBars") {
  auto& f = Design();
  f.Caption = " Classify Land Facets, Step 3 of 4:";
  f.BorderStyle = 2;
  // 5355 is the right edge of the frame (30 + 5325) and 11895 the bottom of the buttons (11550 +
  // 345). The added 120 and 450 make room for the window's own border and title.
  f.Width = 5355 + 120;
  f.Height = 11895 + 450;
  Place(lblStart, 615, 150, 3900, 195, 200);
  lblStart.Design().Caption = "Select Layers that Correspond with Variables:";
  lblStart.Design().Alignment = 2;
  lblStart.Design().Font.Bold = true;
  Place(imgBack, 30, 0, 5325, kTenRowFrameHeight, 201);
  imgBack.Design().BorderStyle = 1;
  for (int32_t k = 1; k <= kVariableRows; ++k) {
    // Rows are held by pointer, so their controls keep their addresses while the vector grows;
    // Form_Load hands those addresses to the anchors. The handlers capture k by value, since the
    // loop variable is gone when a click arrives.
    rows_.push_back(std::make_unique<VariableRow>(this, k));
    rows_.back()->cbxLayers.Click = [this, k] { LayerChosen(k); };
    rows_.back()->cbxFields.Click = [this, k] {
      Guard(Numbered("cbxFields", k).append("_Click").c_str(), [this] { CheckEnable(); });
    };
  }
  DesignButton(cmdBack, 525, 11550, 1065, kButtonHeight, "<-- Back", 21);
  DesignButton(cmdCancel, 1605, 11550, 1065, kButtonHeight, "Cancel", 22);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 2685, 11550, 1065, kButtonHeight, "Manual", 23);
  DesignButton(cmdOK, 3765, 11550, 1065, kButtonHeight, "Next -->", 24);
  DesignCornerGrip(imgCornerBars, 5115, 11670);

  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdBack.Click = [this] { cmdBack_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdManual.Click = [this] { cmdManual_Click(); };
}

// Can run again for the same form: labels, entries and lists are rebuilt from empty, so nothing of
// an earlier opening is left over.
void frmRImport_3::ArcApplication(const ToolContext& context) {
  Guard("ArcApplication", [&] {
    OpenStep(context);
    const auto files = Extension().frmImportStep2Return();
    for (RFileKind kind : kRFileKinds)
      if (!files || !files->File(kind))
        RaiseError(host::err::ObjectNotSet, "Step 2 has stored no R result files",
                   std::string("Quarnel.") + kRImport3Source);
    const auto& centroids = files->Centroids->Names;
    const int32_t n = static_cast<int32_t>(centroids.size());
    // The loop below reads the other files' names by the Centroids subscript, so a shorter list
    // has to be refused before it. A longer list passes, and its extra names are not used.
    for (RFileKind kind : kRFileKinds)
      if (files->File(kind)->Names.size() < centroids.size())
        RaiseError(host::err::SubscriptOutOfRange, "An R result file names fewer variables than the Centroids file",
                   std::string("Quarnel.") + kRImport3Source);
    // An empty label at subscript 0 lets row k find its label at subscript k.
    pVariableLabels.assign(1, "");
    for (int32_t v = 0; v < n; ++v) {
      pVariableLabels.push_back(VariableLabel(centroids[v], files->BinWidths->Names[v], files->Params->Names[v],
                                              files->EvalPoints->Names[v]));
      if (v < kVariableRows) Row(v + 1).lblVarTrueName.SetCaption(pVariableLabels.back());
    }
    for (auto& row : rows_) {
      row->cbxLayers.Clear();
      row->cbxFields.Clear();
    }
    BuildEntries();
    for (auto& row : rows_)
      for (const auto& text : pLayerListTexts) row->cbxLayers.AddItem(text);
    // Rows beyond the last variable have no label and get 0, the prompt.
    for (int32_t k = 1; k <= kVariableRows; ++k) Row(k).cbxLayers.SetListIndex(ReturnPossibleListIndex(k));
    lngVariableCount = n;
    // One row stays visible for n = 0, and 12 variables show ten. LayOut needs this lower bound of
    // 1, because it reads kRowTops at shown - 1.
    const int32_t shown = std::max(1, std::min(n, kVariableRows));
    for (int32_t k = 1; k <= kVariableRows; ++k) {
      auto& row = Row(k);
      const bool visible = k <= shown;
      row.lblVar.SetVisible(visible);
      row.lblVarTrueName.SetVisible(visible);
      row.cbxLayers.SetVisible(visible);
      // A row on a polygon layer shows the field its record will store.
      const bool fields = visible && IsPolygonEntry(row.cbxLayers.ListIndex());
      row.lblAttField.SetVisible(fields);
      row.cbxFields.SetVisible(fields);
    }
    LayOut(shown);
    if (n > kVariableRows)
      forms::MsgBox(
          "This function allows a maximum of 10 variables.  Please run the cluster analysis in R with 10 "
          "variables or fewer to classify the landscape with this tool.",
          forms::vbOKOnly, "");
    // Stored choices come after the preselection because they replace it. The last CheckEnable
    // then judges the final selections with the new variable count, which was not yet set when the
    // rows were preselected.
    PrefillDialog();
    CheckEnable();
  });
}

// Adds to the three vectors in step, one push to each per entry. Skipping one of them would shift
// later entries and pair a list text with another layer's object.
void frmRImport_3::BuildEntries() {
  pLayerListTexts.assign(1, kPlaceholder);
  // The prompt needs an object too, so that subscripts agree. A Point is no feature layer, so code
  // testing for polygon layers passes over it.
  pLayerListObjects.assign(1, std::make_shared<host::Point>(0, 0));
  pLayerShortNames.assign(1, "");
  const auto layers = ReturnLayersByType(Context().Document->FocusMap(), kLayerRaster | kLayerPolygon);
  for (int32_t i = 0; layers && i < layers->Count(); ++i) {
    const auto object = layers->Element(i).Object();
    if (auto raster = host::TryQuery<host::RasterLayer>(object)) {
      // A raster layer without a raster has no bands to offer and gets no entry.
      if (!raster->Raster()) continue;
      const std::string& name = raster->Name();
      const int32_t bands = raster->Raster()->BandCount();
      // Bands are numbered from 1 in the texts but fetched from 0. A raster "dem" with three bands
      // gives "dem [Band 1]......RASTER BAND" with the short name "dem_B1", and so on to "dem_B3";
      // with a single band it gives "dem......RASTER" and "dem".
      for (int32_t j = 1; j <= bands; ++j) {
        pLayerListTexts.push_back(bands == 1 ? name + "......RASTER"
                                             : name + " [Band " + std::to_string(j) + "]......RASTER BAND");
        pLayerListObjects.push_back(raster->Raster()->Item(j - 1));
        pLayerShortNames.push_back(bands == 1 ? name : name + "_B" + std::to_string(j));
      }
    } else if (auto feature = host::TryQuery<host::FeatureLayer>(object)) {
      pLayerListTexts.push_back(feature->Name() + "......POLYGON LAYER");
      pLayerListObjects.push_back(feature);
      pLayerShortNames.push_back(feature->Name());
    }
  }
}

// Two passes over the short names, equality before containment, both starting at 1 so that the
// prompt is no candidate. A row without a label returns 0.
int32_t frmRImport_3::ReturnPossibleListIndex(int32_t row) const {
  if (row < 0 || row >= static_cast<int32_t>(pVariableLabels.size())) return 0;
  const std::string& label = pVariableLabels[static_cast<size_t>(row)];
  // A layer named as the variable is its layer, wherever it stands in the
  // list: "slope" is not to start on "Slope_6" because that comes first.
  for (size_t i = 1; i < pLayerShortNames.size(); ++i)
    if (EqualsIgnoringCase(pLayerShortNames[i], label)) return static_cast<int32_t>(i);
  for (size_t i = 1; i < pLayerShortNames.size(); ++i)
    if (ContainsIgnoringCase(pLayerShortNames[i], label)) return static_cast<int32_t>(i);
  return 0;
}

// For three rows the frame is 3301 + 480 = 3781 high and the buttons move to 3826. The 480 covers
// the field list's height of 315 and a margin of 165, kept even when that list is hidden, so
// picking a polygon layer needs no new layout.
void frmRImport_3::LayOut(int32_t shownRows) {
  const int32_t frame = kRowTops[shownRows - 1][3] + 480;
  imgBack.SetHeight(frame);
  for (auto* button : {&cmdBack, &cmdCancel, &cmdManual, &cmdOK}) button->SetTop(frame + 45);
  // Height counts the title bar and borders, ScaleHeight the inside, so their difference has to be
  // added to a height measured from controls.
  const int32_t border = Height() - ScaleHeight();
  SetHeight(cmdOK.Top() + cmdOK.Height() + border + 15);
}

// Takes a raw list index: -1 for no selection, 0 for the prompt and values past the end all give
// false, as do raster bands.
bool frmRImport_3::IsPolygonEntry(int32_t index) const {
  return index >= 1 && index < static_cast<int32_t>(pLayerListObjects.size()) &&
         host::TryQuery<host::FeatureLayer>(pLayerListObjects[static_cast<size_t>(index)]) != nullptr;
}

// Brings the row's field list in line with its layer. Lists are cleared on both branches, so
// fields of the previous layer cannot be stored with the new one.
void frmRImport_3::LayerChosen(int32_t k) {
  Guard(Numbered("cbxLayers", k).append("_Click").c_str(), [&] {
    auto& row = Row(k);
    // The index is tested before any entry is looked up.
    const int32_t index = row.cbxLayers.ListIndex();
    if (IsPolygonEntry(index)) {
      row.cbxFields.SetVisible(true);
      row.cbxFields.Clear();
      row.lblAttField.SetVisible(true);
      const auto layer = host::Query<host::FeatureLayer>(pLayerListObjects[static_cast<size_t>(index)]);
      const auto fields = ReturnFieldsByType(layer->FeatureClass()->Fields(), kFieldNumeric);
      // The field the export read for this layer, where it still has it,
      // else the first one.
      const auto exported = ExportedFieldOf(layer->Name());
      // Position in the field list, counted along with AddItem. If the exported field is the third
      // numeric one, proposed becomes 2; with no match it stays 0. The comparison is exact, letter
      // case included.
      int32_t proposed = 0;
      for (int32_t i = 0; fields && i < fields->Count(); ++i) {
        const std::string name = host::Query<host::Field>(fields->Element(i).Object())->Name();
        if (exported && name == *exported) proposed = i;
        row.cbxFields.AddItem(name);
      }
      // A layer without numeric fields leaves the list empty, which CheckEnable treats as
      // incomplete.
      if (row.cbxFields.ListCount() > 0) row.cbxFields.SetListIndex(proposed);
    } else {
      row.cbxFields.SetVisible(false);
      row.cbxFields.Clear();
      row.lblAttField.SetVisible(false);
    }
    CheckEnable();
  });
}

// Next needs a layer in every row in use and a field where that layer is a polygon layer. Spare
// rows are not looked at. With 12 variables the ten rows are tested, but the button stays disabled
// through the count.
void frmRImport_3::CheckEnable() {
  try {
    bool entries = true, fields = true;
    for (int32_t k = 1; k <= std::min(lngVariableCount, kVariableRows) && entries; ++k) {
      auto& row = Row(k);
      const int32_t index = row.cbxLayers.ListIndex();
      if (index <= 0) {
        entries = false;
      } else if (IsPolygonEntry(index) && (row.cbxFields.ListCount() == 0 || row.cbxFields.ListIndex() < 0)) {
        fields = false;
      }
    }
    // Variables beyond the rows would go on without a layer.
    cmdOK.SetEnabled(entries && fields && lngVariableCount <= kVariableRows);
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kRImport3Source);
  }
}

// Records go back to rows by position, the first to row 1. On a first visit nothing is stored and
// the preselection by name stands.
void frmRImport_3::PrefillDialog() {
  try {
    const auto stored = Extension().frmImportStep3Return();
    if (!stored) return;
    for (size_t i = 0; i < stored->Variables.size() && i < static_cast<size_t>(kVariableRows); ++i) {
      const auto& record = stored->Variables[i];
      auto& row = Row(static_cast<int32_t>(i) + 1);
      // The layer goes first because the field index refers to the field list of that layer.
      row.cbxLayers.SetListIndex(record.LayerIndex);
      if (host::TryQuery<host::FeatureLayer>(record.Layer)) row.cbxFields.SetListIndex(record.FieldIndex);
    }
  } catch (...) {
    HandleProcedureError(false, "PrefillDialog", kRImport3Source);
  }
}

// Reads the rows without judging them, since Back may be pressed while some are still on the
// prompt. Such a row is stored with index 0, the prompt's text and the Point. Raster entries keep
// the record's default field name and index.
std::shared_ptr<ImportStep3Result> frmRImport_3::BuildResult() {
  auto result = std::make_shared<ImportStep3Result>();
  for (int32_t k = 1; k <= kVariableRows; ++k) {
    // Row 1 is always recorded; with a count of 3, rows 4 to 10 are passed over.
    if (k > 1 && lngVariableCount < k) continue;
    auto& row = Row(k);
    // A row without a selection counts as one on the prompt.
    const size_t i = static_cast<size_t>(std::max(0, row.cbxLayers.ListIndex()));
    VariableLayerRecord record;
    record.Label = pVariableLabels.at(static_cast<size_t>(k));
    record.Layer = pLayerListObjects.at(i);
    record.ListText = pLayerListTexts.at(i);
    record.LayerIndex = static_cast<int32_t>(i);
    if (host::TryQuery<host::FeatureLayer>(record.Layer)) {
      record.FieldName = row.cbxFields.Text();
      record.FieldIndex = row.cbxFields.ListIndex();
    }
    record.ShortName = pLayerShortNames.at(i);
    result->Variables.push_back(std::move(record));
  }
  return result;
}

void frmRImport_3::cmdOK_Click() {
  Guard("cmdOK_Click", [&] {
    // The result is built before the extension is touched, so an exception there leaves the stored
    // choices and the step number as they were.
    auto result = BuildResult();
    auto& ext = Extension();
    ext.SetfrmImportStep3Return(std::move(result));
    ext.SetShouldContinue(true);
    ext.SetInputStep(4);
    // Hidden, not unloaded: Form_Unload would overwrite the step number just set with
    // kImportWizardExit.
    Hide();
  });
}

void frmRImport_3::cmdBack_Click() {
  Guard("cmdBack_Click", [&] {
    auto result = BuildResult();
    auto& ext = Extension();
    ext.SetfrmImportStep3Return(std::move(result));
    ext.SetInputStep(2);
    ext.SetShouldContinue(true);
    Hide();
  });
}

// Drops the stored choices, so a later run starts from the preselection by name. Unloading fits
// here, as Form_Unload sets the same exit step.
void frmRImport_3::cmdCancel_Click() {
  Guard("cmdCancel_Click", [&] {
    auto& ext = Extension();
    ext.SetInputStep(kImportWizardExit);
    ext.SetShouldContinue(false);
    ext.SetfrmImportStep3Return(nullptr);
    forms::Unload(*this);
  });
}

void frmRImport_3::Form_Load() {
  Guard("Form_Load", [&] {
    SetTopmost(true);
    PlaceOnScreen(*this, 0.5, 0.5);
    SetHeight(cmdOK.Top() + cmdOK.Height() + 15 + (Height() - ScaleHeight()));
    std::vector<Anchor> anchors;
    for (auto& row : rows_) anchors.push_back({&row->cbxFields, 3, 2});
    for (auto& row : rows_) anchors.push_back({&row->cbxLayers, 3, 2});
    anchors.push_back({&imgBack, 3, 2});
    for (auto* button : {&cmdBack, &cmdCancel, &cmdManual, &cmdOK}) anchors.push_back({button, 5, 2});
    anchors.push_back({&imgCornerBars, 5, 5});
    for (auto& row : rows_) anchors.push_back({&row->lblAttField, 2, 2});
    anchors.push_back({&lblStart, 2, 2});
    for (auto& row : rows_) anchors.push_back({&row->lblVar, 2, 2});
    for (auto& row : rows_) anchors.push_back({&row->lblVarTrueName, 2, 2});
    RegisterAnchors(anchors);
    // Leaving the wizard is the default while the form is open; Next and Back replace it. Closing
    // the window by other means therefore ends the wizard.
    Extension().SetInputStep(kImportWizardExit);
  });
}

void frmRImport_3::Form_Unload(int& cancel) {
  (void)cancel;
  // Errors are swallowed so that the release and the clearing below still happen.
  try {
    if (Context().Extension) Extension().SetInputStep(kImportWizardExit);
  } catch (...) {
  }
  ReleaseStep();
  pLayerListTexts.clear();
  // Gives up this form's shared ownership of the map's layers and bands.
  pLayerListObjects.clear();
  pVariableLabels.clear();
  pLayerShortNames.clear();
}

}  // namespace quarnel
