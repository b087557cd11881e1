/*
 * Lets the user choose the inputs of a termini run and turns them into a checked TerminiRequest in
 * the extension. The constructor lays out the controls and wires their events; ArcApplication then
 * takes the context, fills both lists from the map and proposes the remembered settings. Edits to
 * the lists and boxes re-evaluate whether OK is enabled, and OK checks the values once more before
 * it stores the request, sets the continue flag and unloads the form. The list entries and the
 * vectors beside them share their indexes, and unloading empties the vectors and the context.
 */
#include "tools/dova_zezars/frmIdentifyTermini.h"

#include <cmath>

#include "common/ErrorHandling.h"
#include "common/KeyFilters.h"
#include "common/Layers.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "common/TypedPaths.h"
#include "common/UniqueNames.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Error.h"
#include "platform/os/Files.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"

namespace quarnel {
namespace {
constexpr const char* kIdentifyTerminiSource = "frmIdentifyTermini";
// Shown as an ordinary list entry, so a non-empty text in cbxPolygons does not prove that a layer
// is there; CheckEnable looks at blockLayers_ as well.
constexpr const char* kNoBlockLayers = "<-- No 2-Polygon Feature Layers Found -->";

// The fragments form a single rich-text document: the first opens the outer group and the one
// before the last closes it, so fragments may be added only between them.
const char* const kInstructions[] = {
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fswiss\\fprq2"
    "\\fcharset0 Arial;}{\\f2\\fnil\\fcharset0 MS Sans Serif;}}",
    "\\viewkind4\\uc1\\pard\\f0\\fs16 This tool will identify termini polygons located within each Wildland Block, "
    "based on an analysis raster (usually a Density or Diversity raster), a raster cell value threshold and a "
    "termini polygon size threshold value.",
    "\\par ",
    "\\par \\b Analysis Raster Layer:\\b0   All areas with a cell value > the specified threshold will be converted to "
    "polygons, clipped to the Wildland Block polygons, and saved  or discarded based on their size relative to the "
    "largest polygon in the Wildland Block.",
    "\\par ",
    "\\par \\b Analysis Layer Threshold:\\b0   ",
    "\\par   -- For Land Facet Density rasters, this value is typically set to 0. ",
    "\\par   -- For Land Facet Diversity rasters, this value is typically set to some H' value that approximates the "
    "median Shannon's Index value.",
    "\\par ",
    "\\par \\b Wildland Block Polygon Layer:\\b0   Both Wildland Blocks should be available within a single polygon "
    "feature class.  The tool will only show you polygon layers with 2 polygons in them.  A single Wildland Block "
    "may be composed of multiple sub-polygons, but each Wildland Block should only occupy a single row in the "
    "attribute table.",
    "\\par ",
    "\\par \\b Relative Size Threshold for Termini Polygons:\\b0   \\f1 This threshold should be read as \"Retain all "
    "polygons with an area \\u8805? X% of the largest polygon in each Wildland Block\".  After all polygons are "
    "clipped to Wildland Blocks, this tool will calculate the area of all polygons within each block and retain "
    "those that are larger than the specified threshold for that block.  Each Wildland Block will therefore have at "
    "least one termini polygon, provided that there were actually cell values greater than the specified threshold "
    "within that block.\\f0 ",
    "\\par ",
    "\\par \\fs20 ",
    "\\par \\pard\\f2\\fs17 ",
    "\\par }",
    " ",
};

std::string Instructions() {
  std::string text;
  for (const char* line : kInstructions) text += std::string(line) + kCrLf;
  return text;
}

void CaretToEnd(forms::TextBox& box) { box.SetSelStart(static_cast<int32_t>(box.Text().size())); }

// An empty folder becomes "/", "/data" becomes "/data/" and "/data/" stays as it is. The test for
// empty must come first, since back() on an empty string is undefined.
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void DesignCaption(forms::Label& label, const char* caption, int32_t left, int32_t top, int32_t width, int alignment) {
  auto& d = label.Design();
  DesignBox(d, left, top, width, 195);
  d.Caption = caption;
  d.Alignment = alignment;
}
}  // namespace

// Only layout and wiring happen here; no context exists yet, so the lists and texts wait for
// ArcApplication.
frmIdentifyTermini::frmIdentifyTermini()
    : forms::Form("frmIdentifyTermini"),
      txtMessage(this, "txtMessage"),
      lblLayer(this, "lblLayer"),
      cbxLayers(this, "cbxLayers"),
      lblDataThreshold(this, "lblDataThreshold"),
      txtDataThreshold(this, "txtDataThreshold"),
      lblPolygons(this, "lblPolygons"),
      cbxPolygons(this, "cbxPolygons"),
      lblThreshold(this, "lblThreshold"),
      txtThreshold(this, "txtThreshold"),
      lblOutputName(this, "lblOutputName"),
      txtOutput(this, "txtOutput"),
      cmdGetWorkspace(this, "cmdGetWorkspace"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgBackTop(this, "imgBackTop"),
      imgParamsBack(this, "imgParamsBack"),
      imgCornerBars(this, "imgCornerBars"),
      cdlg(this, "cdlg") {
  auto& f = Design();
  f.Caption = " Identify Termini Polygons:";
  f.BorderStyle = 2;
  f.Width = 7380 + 120;
  f.Height = 5895 + 450;
  Place(txtMessage, 90, 75, 7200, 2385, 0);
  txtMessage.Design().Locked = true;
  txtMessage.Design().TabStop = false;
  DesignCaption(lblLayer, "Analysis Layer (i.e. Density or Diversity) =", 150, 2625, 3135, 1);
  Place(cbxLayers, 3360, 2565, 3870, 315, 1);
  cbxLayers.Design().Style = 2;
  DesignCaption(lblDataThreshold, "Analysis Layer Threshold, All regions with cell values greater than", 150, 3045,
                5655, 1);
  Place(txtDataThreshold, 5880, 2985, 1350, 315, 2);
  txtDataThreshold.Design().Alignment = 2;
  DesignCaption(lblPolygons, "Wildland Block Polygon Layer =", 150, 3465, 3135, 1);
  Place(cbxPolygons, 3360, 3405, 3870, 315, 3);
  cbxPolygons.Design().Style = 2;
  DesignCaption(lblThreshold, "Relative Size Threshold for Termini Polygons (Integer, 0 - 100%) =", 150, 3885, 5655, 1);
  Place(txtThreshold, 5880, 3825, 1350, 315, 4);
  txtThreshold.Design().Alignment = 2;
  DesignCaption(lblOutputName, "Output Termini Polygon shapefile:", 150, 4455, 3135, 0);
  lblOutputName.Design().BackStyle = 0;
  Place(txtOutput, 150, 4680, 6555, 330, 5);
  Place(cmdGetWorkspace, 6765, 4665, 465, 360, 6);
  DesignPictureButton(cmdGetWorkspace);
  cmdGetWorkspace.Design().ToolTipText = "Browse for Output Feature Class...";
  DesignButton(cmdCancel, 3930, 5400, 1065, 345, "Cancel", 7);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 5010, 5400, 1065, 345, "Manual", 8);
  DesignButton(cmdOK, 6090, 5400, 1065, 345, "OK", 9);
  cmdOK.Design().Default = true;
  Place(imgBackTop, 15, 15, 7350, 4290, 10);
  Place(imgParamsBack, 15, 4320, 7350, 915, 11);
  for (auto* image : {&imgBackTop, &imgParamsBack}) image->Design().BorderStyle = 1;
  DesignCornerGrip(imgCornerBars, 7155, 5640);
  cdlg.Design().Visible = false;

  // Each handler passes its own event name, so that an error in the shared CheckEnable is reported
  // under the event that caused it. Capturing this is sound because the controls are members of
  // the form and go with it.
  cbxLayers.Click = [this] { CheckEnableHandler("cbxLayers_Click"); };
  cbxPolygons.Click = [this] { CheckEnableHandler("cbxPolygons_Click"); };
  txtDataThreshold.Change = [this] { CheckEnableHandler("txtDataThreshold_Change"); };
  txtThreshold.Change = [this] { CheckEnableHandler("txtThreshold_Change"); };
  txtOutput.Change = [this] { CheckEnableHandler("txtOutput_Change"); };
  // The filters receive the key by reference and can change it. They judge one key at a time, not
  // the finished text, which is why cmdOK_Click parses both numbers again.
  txtDataThreshold.KeyPress = [this](int& key) { CheckNumericReal(key, txtDataThreshold); };
  txtThreshold.KeyPress = [this](int& key) { CheckNumericIntegerPositive(key, txtThreshold); };
  cmdGetWorkspace.Click = [this] { cmdGetWorkspace_Click(); };
  cmdManual.Click = [this] { cmdManual_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdOK.Click = [this] { cmdOK_Click(); };
}

// Raises an error instead of dereferencing null, which is the state before ArcApplication and
// again after Form_Unload. The callers call it inside their try blocks, so the error ends up in
// their handlers.
clsExtension& frmIdentifyTermini::Extension() const {
  if (!context_.Extension)
    RaiseError(host::err::ObjectNotSet, "The dialog has no extension",
               std::string("Quarnel.") + kIdentifyTerminiSource);
  return *context_.Extension;
}

// Runs within ArcApplication, at its first access to a control: after context_ is set and before
// FillLists, so clearing the lists here loses nothing.
void frmIdentifyTermini::Form_Load() {
  try {
    SetTopmost(true);
    // Written as floating-point fractions because the integer division 1 / 3 would give 0.
    PlaceOnScreen(*this, 1.0 / 3.0, 1.0 / 3.0);
    FitHeightToButton(*this, cmdOK);
    anchors_ = std::make_unique<AnchorObjectList>();
    // Every control except cdlg has a row, with the two modes in the order SetAnchors takes them.
    // A control added to the form needs a row too, or it is left out of the anchoring.
    const std::pair<forms::Control*, std::pair<int32_t, int32_t>> anchors[] = {
        {&txtMessage, {3, 3}},       {&lblLayer, {2, 5}},      {&cbxLayers, {3, 5}},   {&lblDataThreshold, {2, 5}},
        {&txtDataThreshold, {3, 5}}, {&lblPolygons, {2, 5}},   {&cbxPolygons, {3, 5}}, {&lblThreshold, {2, 5}},
        {&txtThreshold, {3, 5}},     {&lblOutputName, {2, 5}}, {&txtOutput, {3, 5}},   {&cmdGetWorkspace, {5, 5}},
        {&cmdCancel, {5, 5}},        {&cmdManual, {5, 5}},     {&cmdOK, {5, 5}},       {&imgBackTop, {3, 3}},
        {&imgParamsBack, {3, 5}},    {&imgCornerBars, {5, 5}}};
    for (const auto& [control, modes] : anchors) anchors_->Item(*control).SetAnchors(modes.first, modes.second);
    anchors_->SetForm(this);
    bandList_.clear();
    bandTexts_.clear();
    blockLayers_.clear();
    blockNames_.clear();
    // With the lists just emptied this disables OK until ArcApplication has filled them.
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kIdentifyTerminiSource);
  }
}

// Prepares the dialog for one use. The order matters: the context first, because Extension() reads
// it, then the form load, then the selected name, which FillLists needs for its preselection, and
// the final CheckEnable once lists and texts are in place.
void frmIdentifyTermini::ArcApplication(const ToolContext& context) {
  try {
    context_ = context;
    auto& ext = Extension();
    txtMessage.SetTextRTF(Instructions());  // first control access: the form loads here
    selectedName_.clear();
    // The selection may be something other than a layer, or nothing; then the name stays empty and
    // the lists normally open on their first entries.
    if (auto layer = host::TryQuery<host::Layer>(context.Document->SelectedItem())) selectedName_ = layer->Name();
    FillLists();

    // A remembered value of zero or less counts as not set and shows 50; a remembered 35 shows 35.
    const int32_t size = ext.frmTerminiThreshold() <= 0 ? 50 : ext.frmTerminiThreshold();
    txtThreshold.SetText(std::to_string(size));
    txtDataThreshold.SetText(os::FormatGeneral(ext.frmTerminiDataThresholdDouble()));

    std::string folder = ext.frmTerminiFolderPath();
    // The folder is sought in three steps: the remembered one, the user's start folder if that
    // does not exist, and the folder of the temporary path if the second choice does not exist
    // either. The slash is needed because the file name is appended directly.
    if (!ExistFileDir(folder)) folder = UserStartFolder(context);
    folder = WithSlash(folder);
    if (!ExistFileDir(folder)) folder = WithSlash(GetFullFileString(TempPathLocation()));
    txtOutput.SetText(MakeUniqueShapeFilename(folder + "Termini.shp"));
    CaretToEnd(txtOutput);
    CheckEnable();
    // Clearing the request and the flag at the start means that closing the window in any way
    // other than a completed OK leaves no request and no order to continue, and that a request
    // from an earlier run cannot be taken for a new one.
    ext.SetfrmTerminiResponse(nullptr);
    ext.SetShouldContinue(false);
  } catch (...) {
    HandleProcedureError(true, "ArcApplication", kIdentifyTerminiSource);
  }
}

// Fills both lists in one pass over the raster and polygon layers of the map and remembers which
// entry belongs to the layer selected there. The match is by name, so among layers of the same
// name the last one wins.
void frmIdentifyTermini::FillLists() {
  cbxLayers.Clear();
  cbxPolygons.Clear();
  bandList_.clear();
  bandTexts_.clear();
  blockLayers_.clear();
  blockNames_.clear();
  auto layers = ReturnLayersByType(context_.Document->FocusMap(), kLayerRaster | kLayerPolygon);
  // Both lists then stay without any entry, the placeholder included, and the empty vectors keep
  // OK disabled.
  if (!layers || layers->Count() == 0) return;

  int32_t rasterIndex = 0, polygonIndex = 0;
  for (const auto& element : layers->Elements()) {
    const auto object = element.Object();
    if (auto raster = host::TryQuery<host::RasterLayer>(object)) {
      if (!raster->Valid() || !raster->Raster()) continue;
      const int32_t bands = raster->Raster()->BandCount();
      for (int32_t j = 0; j < bands; ++j) {
        // The text counts bands from 1 while Item counts from 0: a raster "dem" with three bands
        // gives "dem [Band 1]" to "dem [Band 3]" for j = 0 to 2, and with a single band just
        // "dem".
        const std::string text = bands == 1 ? raster->Name() : raster->Name() + " [Band " + std::to_string(j + 1) + "]";
        // The entry and the two vector elements must be added together, because cmdOK_Click uses
        // the index of the list directly as the index into the vectors.
        cbxLayers.AddItem(text);
        bandTexts_.push_back(text);
        bandList_.push_back(raster->Raster()->Item(j));
        // Set again for each band of the selected raster, so its last band ends up preselected:
        // with one entry before it and three bands of its own, the index goes 1, 2, 3.
        if (raster->Name() == selectedName_) rasterIndex = static_cast<int32_t>(bandList_.size()) - 1;
      }
    } else if (auto features = host::TryQuery<host::FeatureLayer>(object)) {
      auto fc = features->FeatureClass();
      // The tests stop at the first that applies, so a missing feature class is never asked for
      // its type or count. A layer with one or three features is left out, since the computation
      // expects one feature per block.
      if (!features->Valid() || !fc || fc->ShapeType() != host::geometry_type::Polygon ||
          fc->FeatureCount(nullptr) != 2)
        continue;
      blockNames_.push_back(features->Name());
      blockLayers_.push_back(features);
      cbxPolygons.AddItem(features->Name());
      if (features->Name() == selectedName_) polygonIndex = static_cast<int32_t>(blockLayers_.size()) - 1;
    }
  }
  // Without bands there is nothing to select: OK stays disabled.
  if (!bandList_.empty()) cbxLayers.SetListIndex(rasterIndex);
  if (blockLayers_.empty()) {
    cbxPolygons.AddItem(kNoBlockLayers);
    polygonIndex = 0;
  }
  cbxPolygons.SetListIndex(polygonIndex);
}

void frmIdentifyTermini::CheckEnable() {
  try {
    // The texts alone are not enough, as the placeholder is a text too; the vectors show whether
    // real entries exist. An empty analysis threshold does not disable OK and is left to the check
    // in cmdOK_Click.
    cmdOK.SetEnabled(!txtThreshold.Text().empty() && !cbxPolygons.Text().empty() && !txtOutput.Text().empty() &&
                     !cbxLayers.Text().empty() && !bandList_.empty() && !blockLayers_.empty());
  } catch (...) {
    // The first argument is false here, where other procedures of the dialog are the callers, and
    // true in the event procedures themselves.
    HandleProcedureError(false, "CheckEnable", kIdentifyTerminiSource);
  }
}

void frmIdentifyTermini::CheckEnableHandler(const char* procedure) {
  try {
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, procedure, kIdentifyTerminiSource);
  }
}

// Checks the entries one after another; the first bad one brings a message, puts the focus on its
// box and returns with the dialog still open. The request is built in a local record and reaches
// the extension only when everything has passed, so a refused OK leaves no half-filled request
// behind.
void frmIdentifyTermini::cmdOK_Click() {
  try {
    auto& ext = Extension();
    auto record = std::make_shared<TerminiRequest>();
    // A negative index, with nothing selected, turns into a huge size_t; at() then throws into the
    // handler below instead of reading outside the vector.
    const auto band = static_cast<size_t>(cbxLayers.ListIndex());
    const auto block = static_cast<size_t>(cbxPolygons.ListIndex());
    record->Band = bandList_.at(band);
    record->BandText = bandTexts_.at(band);
    record->BlockLayer = blockLayers_.at(block);
    record->BlockLayerName = blockNames_.at(block);

    const auto size = os::ParseNumber(txtThreshold.Text());
    // The test for finite values must precede the range check: NaN compares false with both
    // limits, would pass it, and its conversion to an integer is undefined.
    if (!size || !std::isfinite(*size)) {
      forms::MsgBox(std::string("The Relative Size Threshold Value must be a number!") + kCrLf + kCrLf +
                        "Please enter a numeric value...",
                    forms::vbOKOnly, "Invalid Size Threshold Value:");
      txtThreshold.SetFocus();
      return;
    }
    // Half goes to the even neighbour: 99.5 is 100 and refused.
    const double rounded = os::RoundHalfEven(*size);
    // The range applies to the rounded value: 99.4 becomes 99 and passes, -0.4 becomes zero and
    // passes, and 49.5 and 50.5 both become 50. After this check the conversion to int32_t cannot
    // overflow.
    if (rounded < 0 || rounded > 99) {
      forms::MsgBox(std::string("The Relative Size Threshold Value must be >= 0 and < 100!") + kCrLf + kCrLf +
                        "Please enter a value between 0 and 99...",
                    forms::vbOKOnly, "Invalid Size Threshold Value:");
      txtThreshold.SetFocus();
      return;
    }
    record->SizeThreshold = static_cast<int32_t>(rounded);

    if (!TakesPathText(txtOutput)) return;
    const std::string typed = TypedPath(txtOutput.Text());
    std::string baseName = ReturnFilename(typed);
    std::string folder = ReturnDir(typed);
    // "/data/out/" becomes "/data/out", but a lone "/" is kept, because without it the root folder
    // would turn into an empty path.
    if (!folder.empty() && folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Only the part from the last dot is cut: "Termini.shp" gives "Termini", "Termini.v2.shp"
    // gives "Termini.v2", and a name without a dot stays whole.
    if (const auto dot = baseName.rfind('.'); dot != std::string::npos) baseName.erase(dot);
    // A file where the folder should be is no workspace either.
    if (!os::IsDirectory(folder)) {
      forms::MsgBox(
          std::string("Unable to create Termini shapefile:") + kCrLf + folder + " is not a valid workspace...",
          forms::vbOKOnly, "Failed to Create Shapefile:");
      txtOutput.SetFocus();
      return;
    }
    // Opened only once the folder is known to exist. The same workspace goes into the request and,
    // if the output already exists, to OfferToDeleteExisting.
    auto workspace =
        host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(folder, hWnd()));
    record->OutputPath = typed;
    record->OutputFolder = workspace;
    record->OutputFolderPath = folder;
    record->OutputBaseName = baseName;

    const auto data = os::ParseNumber(txtDataThreshold.Text());
    // Any finite number is accepted, negative ones included, since the threshold is compared with
    // cell values and has no fixed range.
    if (!data || !std::isfinite(*data)) {
      forms::MsgBox(std::string("The Analysis Layer Threshold Value must be a number!") + kCrLf + kCrLf +
                        "Please enter a numeric value...",
                    forms::vbOKOnly, "Invalid Analysis Layer Threshold Value:");
      txtDataThreshold.SetFocus();
      return;
    }
    record->DataThreshold = *data;
    // Remembered before the output is checked, so this value is kept even when an existing file
    // holds up the run; folder and size threshold are remembered only when the run goes ahead.
    ext.SetfrmTerminiDataThresholdDouble(*data);

    if (!ExistFileDir(typed)) {
      // Everything must be in the extension before Unload, because Form_Unload empties the
      // context. Nothing of the form's lists or context may be used after it.
      ext.SetShouldContinue(true);
      ext.SetfrmTerminiFolderPath(folder);
      ext.SetfrmTerminiThreshold(record->SizeThreshold);
      ext.SetfrmTerminiResponse(record);
      forms::Unload(*this);
      return;
    }
    // No flag and no request are set on this path: even after a successful deletion the user has
    // to press OK again, and the checks start over.
    OfferToDeleteExisting(*workspace, baseName, typed);
  } catch (...) {
    HandleProcedureError(true, "cmdOK_Click", kIdentifyTerminiSource);
  }
}

// Asks before deleting and leaves the file alone on No. The outcome is not returned, since the
// next OK looks for the file again anyway.
void frmIdentifyTermini::OfferToDeleteExisting(host::FeatureWorkspace& workspace, const std::string& baseName,
                                               const std::string& path) {
  const int answer = forms::MsgBox(
      "'" + baseName + "' Already exists!" + kCrLf + "Would you like this tool to attempt to delete the existing file?",
      forms::vbYesNo, "File Exists:");
  if (answer == forms::vbYes) {
    auto existing = workspace.OpenFeatureClass(baseName);
    if (existing->CanDelete()) {
      existing->Delete();
      // The reference is given up before the path is looked at, and the success message depends on
      // the file really being gone, not merely on Delete having returned.
      existing.reset();
      if (!ExistFileDir(path)) forms::MsgBox("File Deleted...");
    } else {
      forms::MsgBox("Unable to delete '" + baseName + "'..." + kCrLf +
                    "Please delete this file manually before attempting to create a new shapefile with this name.");
    }
  }
  // Reached after every answer, as the output name is what the user may want to change next.
  txtOutput.SetFocus();
}

// Browsing only replaces the text of the output box; whether the folder is usable and the file
// already exists is checked by OK.
void frmIdentifyTermini::cmdGetWorkspace_Click() {
  try {
    const std::string current = txtOutput.Text();
    cdlg.SetFilter("Shapefiles (*.shp)|*.shp");
    cdlg.SetInitDir(ReturnDir(current));
    cdlg.SetFileName(ReturnFilename(current));
    cdlg.SetDialogTitle("Save Termini Polygon Shapefile:");
    // Makes a cancelled browse arrive as an error, which the inner handler tells apart by its
    // number; any other error goes on to the outer handler.
    cdlg.SetCancelError(true);
    bool chosen = true;
    try {
      cdlg.ShowSave();
    } catch (const os::Error& e) {
      if (e.number != os::err::CancelSelected) throw;
      chosen = false;  // a cancelled browse keeps the path
    }
    if (chosen) {
      txtOutput.SetText(cdlg.FileName());
      CaretToEnd(txtOutput);
    }
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "cmdGetWorkspace_Click", kIdentifyTerminiSource);
  }
}

void frmIdentifyTermini::cmdManual_Click() {
  try {
    OpenUserManual();
  } catch (...) {
    HandleProcedureError(true, "cmdManual_Click", kIdentifyTerminiSource);
  }
}

// Flag and request are reset before Unload, because afterwards the context is empty and
// Extension() would raise an error.
void frmIdentifyTermini::cmdCancel_Click() {
  try {
    Extension().SetShouldContinue(false);
    Extension().SetfrmTerminiResponse(nullptr);
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdCancel_Click", kIdentifyTerminiSource);
  }
}

// Leaves cancel untouched, so the form never refuses to close. The shared pointers to bands and
// layers are dropped here so that a closed dialog does not keep them alive; a request already
// handed over holds its own references and stays usable.
void frmIdentifyTermini::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    anchors_.reset();
    bandList_.clear();
    bandTexts_.clear();
    blockLayers_.clear();
    blockNames_.clear();
    // From here on Extension() raises an error until ArcApplication supplies a new context.
    context_ = ToolContext{};
  } catch (...) {
    HandleProcedureError(true, "Form_Unload", kIdentifyTerminiSource);
  }
}

}  // namespace quarnel
