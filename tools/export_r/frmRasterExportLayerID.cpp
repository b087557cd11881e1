/*
 * Collects the choices for an export: a categorical raster, other rasters, polygon layers,
 * clipping, format and folder. ArcApplication has to run first: it stores the context, reads the
 * map's raster bands and polygon layers into vectors and fills the controls from these and from
 * settings kept in the extension. A click on a template rebuilds the list of the other rasters
 * from those vectors, without going back to the map. Several vectors run parallel to one another
 * or to the rows of a list, so they must be cleared and filled together. CheckEnable derives the
 * state of the buttons and the clip controls from what the controls hold at that moment.
 */
#include "tools/export_r/frmRasterExportLayerID.h"

#include <tuple>

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/Layers.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "common/UnlistedRasters.h"
#include "platform/forms/Units.h"
#include "platform/host/Arrays.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "shell/clsExtension.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"

namespace quarnel {
namespace {

void CenteredLabel(forms::Label& label, const char* caption) {
  label.Design().Caption = caption;
  label.Design().Alignment = 2;
}

// Folds only the letters A to Z: "DEM" equals "dem", but accented letters have to match byte for
// byte. The size test comes first, so that b[i] is within range in the loop.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

const char* const kInstructions =
    "This tool will export multiple raster and polygon datasets to tables of data suitable for analysis in a "
    "stand-alone statistics program such as R.  It will produce a separate table for each unique category it finds "
    "in the specified categorical raster.";
const char* const kInstructions2 =
    "All exported raster data will be projected and resized, if necessary, to match the projection and size of the "
    "specified categorical raster.  All raster and polygon data will be converted to a table where each record "
    "contains the values for all data layers at that location.  Tables may be in either dBASE (*.dbf) or "
    "comma-delimited text (*.csv) format.";
const char* const kInstructions3 =
    "Note:  This tool does not perform the actual statistical analysis!  Use your statistical software to perform "
    "the fuzzy clustering routines to decide the appropriate number of clusters and locate the cluster centroid, "
    "then use the 'Import from R' tool to apply the cluster results to your original input data.";

}  // namespace

frmRasterExportLayerID::frmRasterExportLayerID()
    : forms::Form("frmRasterExportLayerID"),
      txtMessage(this, "txtMessage"),
      imgBackTop(this, "imgBackTop"),
      lblLayer(this, "lblLayer"),
      cbxTemplate(this, "cbxTemplate"),
      lblAdditional(this, "lblAdditional"),
      lbxLayers(this, "lbxLayers"),
      lblShapefiles(this, "lblShapefiles"),
      lbxFeatureClasses(this, "lbxFeatureClasses"),
      cmdAdd(this, "cmdAdd"),
      cmdDelete(this, "cmdDelete"),
      cmdClearAll(this, "cmdClearAll"),
      chkAddCombined(this, "chkAddCombined"),
      imgClip(this, "imgClip"),
      chkClipData(this, "chkClipData"),
      cbxClipLayer(this, "cbxClipLayer"),
      imgBackBottom(this, "imgBackBottom"),
      lblOutputName(this, "lblOutputName"),
      lblFormat(this, "lblFormat"),
      cbxFormat(this, "cbxFormat"),
      lblFolder(this, "lblFolder"),
      txtOutput(this, "txtOutput"),
      cmdGetWorkspace(this, "cmdGetWorkspace"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgCornerBars(this, "imgCornerBars"),
      cdlg(this, "cdlg") {
  auto& f = Design();
  f.Caption = " Select Raster and Feature Layers to Export:";
  f.BorderStyle = 2;
  f.Width = 5250 + 120;  // the client width as designed, within the sizable border
  f.Height = 7200;
  Place(txtMessage, 0, 15, 5250, 960, 0);
  txtMessage.Design().MultiLine = true;
  txtMessage.Design().ScrollBars = 2;
  txtMessage.Design().Locked = true;
  // Shown only until ArcApplication puts the full instructions in its place.
  txtMessage.Design().Text = std::string("Instructions") + kCrLf;
  Place(imgBackTop, 0, 1005, 5250, 4050, 30);
  imgBackTop.Design().BorderStyle = 1;
  Place(lblLayer, 1590, 1095, 2070, 195, 31);
  CenteredLabel(lblLayer, "-- Select Categorical Raster --");
  Place(cbxTemplate, 90, 1305, 5055, 315, 1);
  cbxTemplate.Design().Style = 2;
  Place(lblAdditional, 1635, 1725, 1980, 195, 32);
  CenteredLabel(lblAdditional, "-- Select Rasters to Export --");
  Place(lbxLayers, 90, 1935, 5055, 1185, 2);
  lbxLayers.Design().Style = 1;
  Place(lblShapefiles, 1320, 3195, 2580, 195, 33);
  CenteredLabel(lblShapefiles, "-- Select Feature Classes to Export --");
  Place(lbxFeatureClasses, 90, 3405, 4005, 1035, 3);
  DesignButton(cmdAdd, 4155, 3450, 990, 300, "Add New", 4);
  DesignButton(cmdDelete, 4155, 3780, 990, 300, "Remove", 5);
  DesignButton(cmdClearAll, 4155, 4110, 990, 300, "Clear All", 6);
  Place(chkAddCombined, 915, 4695, 4035, 255, 7);
  chkAddCombined.Design().Caption = "Add combined multi-band raster to map?";
  Place(imgClip, 0, 5070, 5250, 705, 34);
  imgClip.Design().BorderStyle = 1;
  Place(chkClipData, 180, 5325, 2325, 255, 8);
  chkClipData.Design().Caption = "Clip data to Polygon layer?";
  Place(cbxClipLayer, 2565, 5280, 2550, 315, 9);
  cbxClipLayer.Design().Style = 2;
  Place(imgBackBottom, 0, 5790, 5250, 1020, 35);
  imgBackBottom.Design().BorderStyle = 1;
  Place(lblOutputName, 90, 5865, 1275, 195, 36);
  lblOutputName.Design().Caption = "Output Tables:";
  lblOutputName.Design().Font.Bold = true;
  lblOutputName.Design().BackStyle = 0;
  Place(lblFormat, 2115, 5985, 525, 195, 37);
  lblFormat.Design().Caption = "Format:";
  lblFormat.Design().Alignment = 1;
  Place(cbxFormat, 2670, 5925, 2445, 315, 10);
  cbxFormat.Design().Style = 2;
  Place(lblFolder, 105, 6150, 480, 195, 38);
  lblFolder.Design().Caption = "Folder:";
  lblFolder.Design().Alignment = 1;
  Place(txtOutput, 90, 6360, 4425, 330, 11);
  // A placeholder that ArcApplication replaces with the output folder.
  txtOutput.Design().Text = "txtOutput";
  Place(cmdGetWorkspace, 4590, 6360, 555, 345, 12);
  DesignPictureButton(cmdGetWorkspace);
  cmdGetWorkspace.Design().ToolTipText = "Browse for Output Feature Class...";
  DesignButton(cmdCancel, 1140, 6870, 975, 330, "Cancel", 13);
  cmdCancel.Design().Cancel = true;  // Escape presses it
  DesignButton(cmdManual, 2137, 6870, 975, 330, "Manual", 14);
  DesignButton(cmdOK, 3120, 6870, 975, 330, "OK", 15);
  cmdOK.Design().Default = true;
  DesignCornerGrip(imgCornerBars, 5025, 6990);

  cbxTemplate.Click = [this] { cbxTemplate_Click(); };
  lbxLayers.Click = [this] { lbxLayers_Click(); };
  // These events need nothing but a fresh CheckEnable, so they share one handler; the text passed
  // is the procedure name that an error report will give.
  lbxFeatureClasses.Click = [this] { CheckEnableHandler("lbxFeatureClasses_Click"); };
  chkClipData.Click = [this] { CheckEnableHandler("chkClipData_Click"); };
  cbxClipLayer.Click = [this] { CheckEnableHandler("cbxClipLayer_Click"); };
  cbxClipLayer.Change = [this] { CheckEnableHandler("cbxClipLayer_Change"); };
  cbxFormat.Change = [this] { CheckEnableHandler("cbxFormat_Change"); };
  txtOutput.Change = [this] { CheckEnableHandler("txtOutput_Change"); };
  cmdAdd.Click = [this] { cmdAdd_Click(); };
  cmdDelete.Click = [this] { cmdDelete_Click(); };
  cmdClearAll.Click = [this] { cmdClearAll_Click(); };
  cmdGetWorkspace.Click = [this] { cmdGetWorkspace_Click(); };
  cmdManual.Click = [this] { cmdManual_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdOK.Click = [this] { cmdOK_Click(); };
}

// Turns a missing extension into a reported error instead of a null dereference. Form_Unload
// empties context_, so a call after that raises the error too.
clsExtension& frmRasterExportLayerID::Extension() const {
  if (!context_.Extension)
    RaiseError(host::err::ObjectNotSet, "The dialog has no extension", "Quarnel.frmRasterExportLayerID");
  return *context_.Extension;
}

void frmRasterExportLayerID::ArcApplication(const ToolContext& context) {
  try {
    context_ = context;
    if (!context_.Application || !context_.Document)
      RaiseError(host::err::ObjectNotSet, "The dialog has no application or document");
    auto selected = context_.Document->SelectedItem();
    // Stays empty when the selected item is neither a layer nor a table; the template list then
    // opens on its first row.
    strSelectedName.clear();
    if (auto layer = host::TryQuery<host::Layer>(selected))
      strSelectedName = layer->Name();
    else if (auto table = host::TryQuery<host::StandaloneTable>(selected))
      strSelectedName = table->Name();
    // Has to be emptied before the first control access below: that loads the form, and Form_Load
    // calls CheckEnable, which reads this vector.
    pClipLayers.clear();
    pTemplateBands.clear();
    pTemplateNames.clear();
    auto& ext = Extension();
    // Clears a true left by an earlier dialog before the user can act in this one.
    ext.SetShouldContinue(false);
    cbxTemplate.Clear();  // first control access: the form loads here

    auto map = context_.Document->FocusMap();
    auto rasters = ReturnLayersByType(map, kLayerRaster);
    pAllBands.clear();
    pAllBandNames.clear();
    int32_t remembered = -1;
    UnlistedRasters unlisted;
    for (int32_t i = 0; rasters && i < rasters->Count(); ++i) {
      auto layer = rasters->Element(i).As<host::RasterLayer>();
      auto raster = layer->Raster();
      // A layer without a raster counts as having no bands and adds nothing.
      const int32_t bands = raster ? raster->BandCount() : 0;
      for (int32_t k = 0; k < bands; ++k) {
        auto band = raster->Item(k);
        std::string label = layer->Name();
        // Bands are indexed from 0 but labelled from 1: a layer "scene" with three bands gives
        // "scene [Band 1]" to "scene [Band 3]". A layer with one band keeps its plain name.
        if (bands > 1) label += " [Band " + std::to_string(k + 1) + "]";
        // Recorded before the Admit test, so a band refused there is missing from the template
        // list but can still be offered for export by cbxTemplate_Click.
        pAllBands.push_back(band);
        pAllBandNames.push_back(label);
        if (!unlisted.Admit(band, label)) continue;
        // Band, name and combo row are added together, so the combo's row number is also the index
        // into both vectors.
        pTemplateBands.push_back(band);
        pTemplateNames.push_back(label);
        cbxTemplate.AddItem(label);
        // Compares the layer's name, not the label with its band number. Each admitted band of the
        // selected layer overwrites the row, so the last one stays: if its three bands take rows 1
        // to 3, row 3 is chosen.
        if (layer->Name() == strSelectedName) remembered = cbxTemplate.ListCount() - 1;
      }
    }
    // Falls back to the first row when the selected item gave no template; with an empty list no
    // index is set.
    if (cbxTemplate.ListCount() > 0) cbxTemplate.SetListIndex(remembered >= 0 ? remembered : 0);

    lbxFeatureClasses.Clear();
    pFeatureRows.clear();
    auto polygons = ReturnLayersByType(map, kLayerPolygon);
    for (int32_t i = 0; polygons && i < polygons->Count(); ++i)
      pClipLayers.push_back(polygons->Element(i).As<host::FeatureLayer>());
    cbxClipLayer.Clear();
    // Gives the list a row, so that index 0 below exists. The text has no counterpart in
    // pClipLayers, which is why CheckEnable tests the vector and not the combo.
    if (pClipLayers.empty()) cbxClipLayer.AddItem("<-- No Polygon Layers -->");
    // Row k belongs to pClipLayers[k]. The number in front, as in "1] parcels", tells layers with
    // the same name apart.
    for (size_t k = 0; k < pClipLayers.size(); ++k)
      cbxClipLayer.AddItem(std::to_string(k + 1) + "] " + pClipLayers[k]->Name());
    cbxClipLayer.SetListIndex(0);
    // The stored setting may ask for clipping on a map that has no polygon layer; the CheckEnable
    // at the end then sets the box back to 0.
    chkClipData.SetValue(ext.RasterExportClip() ? 1 : 0);
    chkAddCombined.SetValue(ext.RasterExportAddCombined() ? 1 : 0);

    txtMessage.SetText(std::string(kInstructions) + kCrLf + " " + kCrLf + kInstructions2 + kCrLf + " " + kCrLf +
                       kInstructions3 + kCrLf + (unlisted.Empty() ? "" : " " + std::string(kCrLf) + unlisted.Text()));

    std::string folder = ext.Folder_Export_Location();
    // A stored folder that is empty or no longer exists gives way to the temporary folder.
    if (folder.empty() || !ExistFileDir(folder)) folder = GetFullFileString(TempPathLocation());
    // The path shown ends in a separator: "C:/out" becomes "C:/out/", while a path that already
    // ends in a slash or a backslash stays as it is.
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += "/";
    cbxFormat.Clear();
    cbxFormat.AddItem(kDBaseFormat);
    cbxFormat.AddItem(kCommaDelimitedFormat);
    // Depends on the order of the two AddItem calls: a stored 0 picks dBASE in row 0, and every
    // other value picks comma-delimited in row 1.
    cbxFormat.SetListIndex(ext.RasterExportFormat() != 0 ? 1 : 0);
    txtOutput.SetText(folder);
    // Puts the caret behind the last character, ready for a subfolder to be typed.
    txtOutput.SetSelStart(static_cast<int32_t>(folder.size()));
    // Removes the request of an earlier run, so that it cannot be taken for a new one.
    ext.SetfrmRasterExportLayerIDReturn(nullptr);
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "ArcApplication", kRasterExportLayerIDSource);
  }
}

// Rebuilds the list of rasters to export so that it leaves out the chosen template. The list is
// filled anew, so boxes ticked before the change of template are lost.
void frmRasterExportLayerID::cbxTemplate_Click() {
  try {
    if (cbxTemplate.ListCount() == 0) return;
    const int32_t row = cbxTemplate.ListIndex();
    if (row < 0) return;
    const std::string chosen = cbxTemplate.Text();
    // The row is an index into pTemplateBands, not pAllBands: the two differ as soon as Admit has
    // refused a band.
    auto templateBand = pTemplateBands.at(static_cast<size_t>(row));
    lbxLayers.Clear();
    pExportBands.clear();
    pExportBandNames.clear();
    for (size_t i = 0; i < pAllBands.size(); ++i) {
      // A band is left out if it is the template itself or if its label equals the template's
      // apart from case. With the template "Soil", a band of another layer labelled "soil" is left
      // out too.
      if (SameIgnoringCase(pAllBandNames[i], chosen) || pAllBands[i] == templateBand) continue;
      pExportBands.push_back(pAllBands[i]);
      pExportBandNames.push_back(pAllBandNames[i]);
      // The number is taken after the push_back, so it starts at 1 and has no gaps: with bands A,
      // B and C and B as the template, the rows read "1] A" and "2] C". Row n belongs to
      // pExportBands[n].
      lbxLayers.AddItem(std::to_string(pExportBands.size()) + "] " + pAllBandNames[i]);
    }
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "cbxTemplate_Click", kRasterExportLayerIDSource);
  }
}

void frmRasterExportLayerID::lbxLayers_Click() {
  try {
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "lbxLayers_Click", kRasterExportLayerIDSource);
  }
}

// The common body of the events that only refresh the buttons; an error is reported under the
// event's name, not under this method's.
void frmRasterExportLayerID::CheckEnableHandler(const char* procedure) {
  try {
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, procedure, kRasterExportLayerIDSource);
  }
}

void frmRasterExportLayerID::CheckEnable() {
  try {
    if (pClipLayers.empty()) {
      chkClipData.SetEnabled(false);
      // Cleared before the value is read below, so that without polygon layers the clip combo is
      // disabled in the same pass.
      chkClipData.SetValue(0);
    } else {
      chkClipData.SetEnabled(true);
    }
    const bool clip = chkClipData.Value() == 1;
    cbxClipLayer.SetEnabled(clip);
    // Gives the combo the colour of the dialog's face while clipping is off, so that it looks
    // inactive.
    cbxClipLayer.SetBackColor(clip ? forms::vbWindowBackground : forms::vbButtonFace);
    // The rows of both lists count together: two ticked rasters and no selected feature row give
    // 2, which is enough. OK also needs some text in the folder box and at least one template.
    const int32_t chosen = lbxFeatureClasses.SelCount() + lbxLayers.SelCount();
    cmdOK.SetEnabled(!txtOutput.Text().empty() && chosen > 0 && cbxTemplate.ListCount() > 0);
    // Remove needs exactly one selected row, whereas Clear All needs only a list that isn't empty.
    cmdDelete.SetEnabled(lbxFeatureClasses.SelCount() == 1);
    cmdClearAll.SetEnabled(lbxFeatureClasses.ListCount() > 0);
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kRasterExportLayerIDSource);
  }
}

void frmRasterExportLayerID::Form_Load() {
  try {
    SetTopmost(true);
    SetLeft((forms::Screen::Width() - Width()) / 2);
    // Puts a third of the free height above the form: a screen of 10800 and a form of 7200 leave
    // 3600, so the top is at 1200.
    SetTop((forms::Screen::Height() - Height()) / 3);
    // The client area ends at the lower edge of the corner grip, and Height minus ScaleHeight adds
    // the frame and caption around it.
    SetHeight((Height() - ScaleHeight()) + imgCornerBars.Top() + imgCornerBars.Height());
    anchors_ = std::make_unique<AnchorObjectList>();
    // Each entry holds a control, its horizontal mode and its vertical mode, in the order
    // SetAnchors takes them. A control without an entry here gets no anchors from this method.
    const std::tuple<forms::Control*, int32_t, int32_t> modes[] = {
        {&cmdCancel, 5, 5},      {&cmdManual, 5, 5},         {&cmdOK, 5, 5},
        {&imgBackTop, 3, 3},     {&imgCornerBars, 5, 5},     {&lblAdditional, 4, 2},
        {&cbxTemplate, 3, 2},    {&lblLayer, 4, 2},          {&lbxLayers, 3, 3},
        {&lblShapefiles, 4, 5},  {&lbxFeatureClasses, 3, 5}, {&txtMessage, 3, 2},
        {&chkAddCombined, 2, 5}, {&imgClip, 3, 5},           {&chkClipData, 2, 5},
        {&cbxClipLayer, 3, 5},   {&imgBackBottom, 3, 5},     {&lblOutputName, 2, 5},
        {&lblFolder, 2, 5},      {&lblFormat, 2, 5},         {&cbxFormat, 3, 5},
        {&txtOutput, 3, 5},      {&cmdGetWorkspace, 5, 5},   {&cmdAdd, 5, 5},
        {&cmdDelete, 5, 5},      {&cmdClearAll, 5, 5}};
    for (const auto& [control, horizontal, vertical] : modes) anchors_->Item(*control).SetAnchors(horizontal, vertical);
    anchors_->SetForm(this);
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kRasterExportLayerIDSource);
  }
}

// Drops the bands, layers and rows together with the context, so a form object kept after its
// window has closed holds none of the map's data. ArcApplication has to run again before the
// dialog can be used once more.
void frmRasterExportLayerID::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    anchors_.reset();
    pAllBands.clear();
    pExportBands.clear();
    pReturnArray.reset();
    pFeatureRows.clear();
    pAllBandNames.clear();
    pClipLayers.clear();
    pExportBandNames.clear();
    pTemplateBands.clear();
    pTemplateNames.clear();
    context_ = ToolContext{};
  } catch (...) {
    HandleProcedureError(true, "Form_Unload", kRasterExportLayerIDSource);
  }
}

}  // namespace quarnel
