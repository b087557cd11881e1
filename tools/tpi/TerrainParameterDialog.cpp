/*
 * Lays out the shared controls, fills them from the choices remembered in the extension, and turns
 * the accepted inputs into a request record. Events from the lists and boxes lead to a fresh check
 * of whether OK may be pressed; that check looks only for empty inputs, while the sizes themselves
 * are judged when OK is clicked. The OK handler fills a record from NewRecord, lets the derived
 * dialog complete it, and stores it with the continue flag in the extension, where the command
 * finds it after the dialog closes. FillCommon must run first, because it supplies the context and
 * the band list that OK reads.
 */
#include "tools/tpi/TerrainParameterDialog.h"

#include <array>
#include <optional>
#include <utility>
#include <variant>

#include "common/ErrorHandling.h"
#include "common/KeyFilters.h"
#include "common/Layers.h"
#include "common/OutputTarget.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Arrays.h"
#include "platform/host/analysis/Neighborhood.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"
#include "tools/tpi/NeighborhoodChoice.h"
#include "ui/CornerGrip.h"
#include "ui/DialogPictures.h"
#include "ui/DialogSupport.h"
#include "ui/raster_output/BandList.h"

namespace quarnel {
namespace {

// The neighbourhood the boxes describe into `choice`; false after a refusal,
// which shows its message box and puts the focus on the box to correct. A
// shape text that names no shape checks nothing and leaves `choice` empty.
bool ReadNeighborhood(const std::shared_ptr<host::RasterBand>& band, forms::ComboBox& cbxShape,
                      forms::ComboBox& cbxUnits, const std::array<forms::TextBox*, 3>& boxes,
                      bool blankBeforeFirstUnits, std::optional<NeighborhoodChoice>& choice) {
  // The X and Y cell sizes are averaged into one figure, so cells of 10 by 20 map units count as
  // 15.
  const auto cell = band->MeanCellSize();
  NeighborhoodInput input;
  input.shape = cbxShape.Text();
  input.unitsIndex = cbxUnits.ListIndex();
  for (size_t i = 0; i < 3; ++i) input.boxes[i] = boxes[i]->Text();
  input.meanCellSize = (cell.X + cell.Y) / 2;
  input.blankBeforeFirstUnits = blankBeforeFirstUnits;
  auto outcome = ChooseNeighborhood(input);
  if (auto* refusal = std::get_if<NeighborhoodRefusal>(&outcome)) {
    forms::MsgBox(refusal->text, forms::vbOKOnly, refusal->caption);
    // The refusal's box number is used directly as an index into the three boxes, so it must be 0,
    // 1 or 2.
    boxes[static_cast<size_t>(refusal->box)]->SetFocus();
    return false;
  }
  // Clearing first means that an outcome which is neither a refusal nor a choice returns true with
  // `choice` empty, whatever the caller passed in; cmdOK_Click handles that case separately.
  choice.reset();
  if (auto* chosen = std::get_if<NeighborhoodChoice>(&outcome)) choice = *chosen;
  return true;
}

void CenteredLabel(forms::Label& label, const char* caption) {
  label.Design().Caption = caption;
  label.Design().Alignment = 2;
}

void RightLabel(forms::Label& label, const char* caption) {
  label.Design().Caption = caption;
  label.Design().Alignment = 1;
}

}  // namespace

// The base class is built before traits_, so its arguments come from the parameter. Copying Traits
// copies only the pointers to its texts, which must therefore outlive the dialog; string literals
// do.
TerrainParameterDialog::TerrainParameterDialog(const Traits& traits)
    : RasterOutputDialog(traits.formName, traits.source, traits.browseTitle),
      txtMessage(this, "txtMessage"),
      lblLayer(this, "lblLayer"),
      cbxLayers(this, "cbxLayers"),
      lblSelTPIType(this, "lblSelTPIType"),
      cbxTPIOption(this, "cbxTPIOption"),
      lblNbrOptions(this, "lblNbrOptions"),
      lblNbrhoodShape(this, "lblNbrhoodShape"),
      cbxNbrHoodType(this, "cbxNbrHoodType"),
      lblNbrhoodSizeUnits(this, "lblNbrhoodSizeUnits"),
      cbxSizeUnits(this, "cbxSizeUnits"),
      lblParam1(this, "lblParam1"),
      lblParam2(this, "lblParam2"),
      lblParam3(this, "lblParam3"),
      txtNbr1(this, "txtNbr1"),
      txtNbr2(this, "txtNbr2"),
      txtNbr3(this, "txtNbr3"),
      chkNull(this, "chkNull"),
      lblFormat(this, "lblFormat"),
      cbxFormat(this, "cbxFormat"),
      lblOutputName(this, "lblOutputName"),
      txtOutput(this, "txtOutput"),
      cmdGetWorkspace(this, "cmdGetWorkspace"),
      cmdCancel(this, "cmdCancel"),
      cmdManual(this, "cmdManual"),
      cmdOK(this, "cmdOK"),
      imgBackTop(this, "imgBackTop"),
      imgNbrhoodParams(this, "imgNbrhoodParams"),
      imgParamsBack(this, "imgParamsBack"),
      imgCornerBars(this, "imgCornerBars"),
      traits_(traits) {
  // The TPI dialog's arrangement; a dialog with more controls moves these.
  auto& f = Design();
  f.Caption = traits.caption;
  f.BorderStyle = 2;
  f.Width = 7350;
  f.Height = 7800;

  // The last number of each Place call runs from 0 to 14 for the message box, inputs and buttons
  // in their order down the dialog, and from 30 up for frames and labels.
  Place(txtMessage, 120, 120, 6990, 1335, 0);
  txtMessage.Design().MultiLine = true;
  txtMessage.Design().Locked = true;
  txtMessage.Design().ScrollBars = 2;
  Place(imgBackTop, 60, 1530, 7110, 780, 30);
  Place(lblLayer, 180, 1590, 3375, 255, 31);
  CenteredLabel(lblLayer, "-- Select DEM Raster Layer --");
  Place(cbxLayers, 180, 1860, 3375, 315, 1);
  Place(lblSelTPIType, 3735, 1590, 3375, 255, 32);
  CenteredLabel(lblSelTPIType, "-- Select TPI Type --");
  Place(cbxTPIOption, 3735, 1860, 3375, 315, 2);

  Place(imgNbrhoodParams, 60, 2370, 7110, 2100, 33);
  Place(lblNbrOptions, 3735, 2430, 3375, 255, 34);
  CenteredLabel(lblNbrOptions, "Neighborhood Options");
  lblNbrOptions.Design().Font.Bold = true;
  lblNbrOptions.Design().Font.Underline = true;
  Place(lblNbrhoodShape, 180, 2430, 3000, 255, 35);
  CenteredLabel(lblNbrhoodShape, "Neighborhood Shape");
  Place(cbxNbrHoodType, 180, 2700, 3000, 315, 3);
  Place(lblNbrhoodSizeUnits, 180, 3090, 3000, 255, 36);
  CenteredLabel(lblNbrhoodSizeUnits, "Neighborhood Size Units");
  Place(cbxSizeUnits, 180, 3360, 3000, 315, 4);
  // The three label and box pairs sit 390 apart, with each label 60 below the top of its box. The
  // captions start blank because CheckEnable sets them from the chosen shape.
  Place(lblParam1, 3400, 2760, 1900, 255, 37);
  Place(lblParam2, 3400, 3150, 1900, 255, 38);
  Place(lblParam3, 3400, 3540, 1900, 255, 39);
  for (auto* label : {&lblParam1, &lblParam2, &lblParam3}) RightLabel(*label, "");
  Place(txtNbr1, 5400, 2700, 1700, 315, 5);
  Place(txtNbr2, 5400, 3090, 1700, 315, 6);
  Place(txtNbr3, 5400, 3480, 1700, 315, 7);
  for (auto* box : {&txtNbr1, &txtNbr2, &txtNbr3}) box->Design().Alignment = 2;
  Place(chkNull, 180, 4020, 6900, 315, 8);
  chkNull.Design().Caption = "Set to NoData if any NoData cells in neighborhood";

  Place(imgParamsBack, 60, 4530, 7110, 1620, 40);
  for (auto* frame : {&imgBackTop, &imgNbrhoodParams, &imgParamsBack}) frame->Design().BorderStyle = 1;
  Place(lblFormat, 180, 4650, 2700, 255, 41);
  RightLabel(lblFormat, "Output Raster Format:");
  Place(cbxFormat, 3000, 4600, 4100, 315, 9);
  cbxFormat.Design().Style = 2;
  Place(lblOutputName, 180, 5040, 6900, 255, 42);
  lblOutputName.Design().Caption = "Output Raster Dataset Name:";
  Place(txtOutput, 180, 5310, 6420, 315, 10);
  Place(cmdGetWorkspace, 6660, 5290, 420, 355, 11);
  cmdGetWorkspace.Design().ToolTipText = "Browse for Output Feature Class...";
  DesignPictureButton(cmdGetWorkspace);

  Place(cmdCancel, 1740, 6300, 1215, 375, 12);
  cmdCancel.Design().Caption = "Cancel";
  cmdCancel.Design().Cancel = true;  // Escape presses it
  Place(cmdManual, 3060, 6300, 1215, 375, 13);
  cmdManual.Design().Caption = "Manual";
  Place(cmdOK, 4380, 6300, 1215, 375, 14);
  cmdOK.Design().Caption = "OK";
  cmdOK.Design().Default = true;
  DesignCornerGrip(imgCornerBars, 6930, 6480);

  // Each handler reports under its own name.
  const std::pair<forms::ComboBox*, const char*> lists[] = {{&cbxLayers, "cbxLayers_Click"},
                                                            {&cbxTPIOption, "cbxTPIOption_Click"},
                                                            {&cbxNbrHoodType, "cbxNbrHoodType_Click"},
                                                            {&cbxSizeUnits, "cbxSizeUnits_Click"},
                                                            {&cbxFormat, "cbxFormat_Click"}};
  // The handlers outlive this loop and the local array, so each one captures the procedure name as
  // a copied pointer to a string literal and not a reference to the entry.
  for (const auto& list : lists) {
    const char* procedure = list.second;
    list.first->Click = [this, procedure] { CheckEnableHandler(procedure); };
  }
  chkNull.Click = [this] { CheckEnableHandler("chkNull_Click"); };
  const std::pair<forms::TextBox*, const char*> boxes[] = {{&txtNbr1, "txtNbr1_Change"},
                                                           {&txtNbr2, "txtNbr2_Change"},
                                                           {&txtNbr3, "txtNbr3_Change"},
                                                           {&txtOutput, "txtOutput_Change"}};
  for (const auto& box : boxes) {
    const char* procedure = box.second;
    box.first->Change = [this, procedure] { CheckEnableHandler(procedure); };
  }
  // The key code arrives by reference, so the filter can change it before the box receives the
  // character.
  txtNbr1.KeyPress = [this](int& key) { CheckNumericRealPositive(key, txtNbr1); };
  txtNbr2.KeyPress = [this](int& key) { CheckNumericRealPositive(key, txtNbr2); };
  txtNbr3.KeyPress = [this](int& key) { CheckNumericRealPositive(key, txtNbr3); };
  UseControls({cbxFormat, txtOutput, cmdGetWorkspace, cmdManual, cmdCancel, cmdOK});
  cmdOK.Click = [this] { cmdOK_Click(); };
}

// Drops the dialog's shared references to the bands and to the last record. An accepted request
// stays valid because the extension holds its own copy.
void TerrainParameterDialog::ReleaseOwnState() {
  BandList.clear();
  returnArray_.reset();
}

// cbxLayers and BandList are filled by one call and must stay in step: cmdOK_Click uses the list
// index of the chosen layer as the index into BandList.
void TerrainParameterDialog::FillCommon(const ToolContext& context) {
  context_ = context;
  auto& ext = Extension();
  FillBandList(cbxLayers, context_.Document, BandList);

  FillInstructions();
  output_.Fill(context_, cbxFormat, txtOutput, traits_.defaultBaseName, hWnd());

  cbxTPIOption.Clear();
  for (const auto& type : kTPITypes) cbxTPIOption.AddItem(type.name);
  // The extension remembers the type, shape and units as list positions, not as names. Reordering
  // kTPITypes, kShapes or kSizeUnitNames would make a remembered position select a different
  // entry.
  cbxTPIOption.SetListIndex(ext.TPIType());
  cbxNbrHoodType.Clear();
  for (const auto& shape : kShapes) cbxNbrHoodType.AddItem(shape.name);
  cbxNbrHoodType.SetListIndex(ext.TPIShape());
  cbxSizeUnits.Clear();
  for (const char* u : kSizeUnitNames) cbxSizeUnits.AddItem(u);
  cbxSizeUnits.SetListIndex(ext.TPISizeUnits());

  // Zero or a negative number stands for no remembered size and gives an empty box, so 0 shows
  // nothing while 25 shows as 25. An empty box that the shape uses then keeps OK disabled.
  auto show = [](forms::TextBox& box, double value) { box.SetText(value > 0 ? os::FormatGeneral(value) : ""); };
  show(txtNbr1, ext.TPINbrhoodParam1());
  show(txtNbr2, ext.TPINbrhoodParam2());
  show(txtNbr3, ext.TPINbrhoodParam3());
  chkNull.SetValue(ext.ExcludeIfAnyNull() ? 1 : 0);
}

void TerrainParameterDialog::CheckEnable() {
  try {
    if (traits_.checkEnableShowsAndRepaints) lblParam1.SetVisible(true);
    // A shape text that names no shape leaves the boxes as they are and
    // keeps OK disabled.
    bool paramsFilled = false;
    // For a shape with two boxes, the first two captions are set and both texts must be filled,
    // while the third pair is hidden. Text left in a hidden box is kept but does not count, so it
    // is there again when a shape with three boxes is chosen.
    if (const NeighborhoodShape* shape = FindShape(cbxNbrHoodType.Text())) {
      const std::array<forms::Label*, 3> labels{&lblParam1, &lblParam2, &lblParam3};
      const std::array<forms::TextBox*, 3> boxes{&txtNbr1, &txtNbr2, &txtNbr3};
      const auto used = static_cast<size_t>(shape->boxesUsed);
      paramsFilled = true;
      for (size_t i = 0; i < used; ++i) {
        labels[i]->SetCaption(shape->boxes[i].caption);
        paramsFilled = paramsFilled && !boxes[i]->Text().empty();
      }
      // Starts at 1 because the first label and box are not hidden for any shape.
      for (size_t i = 1; i < 3; ++i) {
        labels[i]->SetVisible(i < used);
        boxes[i]->SetVisible(i < used);
      }
    }
    if (traits_.checkEnableShowsAndRepaints) Refresh();
    const bool filled = paramsFilled && !cbxLayers.Text().empty() && !txtOutput.Text().empty() &&
                        !cbxTPIOption.Text().empty() && ExtraInputsFilled();
    cmdOK.SetEnabled(filled);
    SetDisabledReason(cmdOK, filled ? "" : FirstEmptyInput());
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", traits_.source);
  }
}

// Goes through the common inputs from the layer list down to the output name, so the reason shown
// for a disabled OK names the first gap the user meets. It relies on CheckEnable having set the
// visibility of the second and third boxes beforehand.
std::string TerrainParameterDialog::FirstEmptyInput() {
  // Control kinds other than text boxes and combo boxes count as filled.
  auto empty = [](forms::Control* c) {
    if (auto* box = dynamic_cast<forms::TextBox*>(c)) return box->Text().empty();
    if (auto* list = dynamic_cast<forms::ComboBox*>(c)) return list->Text().empty();
    return false;
  };
  std::vector<forms::Control*> order = {&cbxLayers, &cbxTPIOption, &cbxNbrHoodType, &txtNbr1};
  if (txtNbr2.Visible()) order.push_back(&txtNbr2);
  if (txtNbr3.Visible()) order.push_back(&txtNbr3);
  order.push_back(&txtOutput);
  for (forms::Control* c : order)
    if (empty(c)) return c->Name() + " is empty";
  // What a dialog adds (the slope thresholds) comes after the common inputs.
  for (forms::Control* c : Controls()) {
    // Hidden boxes belong to no current input and locked ones, such as txtMessage, cannot be typed
    // in, so neither may be reported as missing.
    auto* box = dynamic_cast<forms::TextBox*>(c);
    if (box && box->Visible() && !box->Locked() && box->Text().empty()) return c->Name() + " is empty";
  }
  // Reached when no checked input is empty. OK may still be disabled then, for example when the
  // shape box holds text that names no shape.
  return "";
}

// Each refusal returns with the dialog still open and the continue flag not yet set, so the user
// can correct the input and press OK again. Type, shape, size and NoData choices are remembered as
// the steps pass, so they survive a later refusal.
void TerrainParameterDialog::cmdOK_Click() {
  try {
    auto& ext = Extension();
    auto record = NewRecord();
    // Shares the record instead of copying it, so Record() shows the members as they are filled in
    // below.
    returnArray_ = record;
    // A list without a selection has a negative index. The check must come before BandList is
    // read; the error it raises is caught and reported below.
    const int32_t layerIndex = cbxLayers.ListIndex();
    if (layerIndex < 0 || layerIndex >= static_cast<int32_t>(BandList.size()))
      RaiseError(host::err::SubscriptOutOfRange, "No DEM layer is selected", std::string("Quarnel.") + traits_.source);
    record->DEMBand = BandList[layerIndex];

    OutputTarget target;
    const char* words = traits_.rasterWords;
    // A null rasterWords selects the general wording and is passed on as an empty text.
    if (!output_.Resolve(txtOutput, cbxFormat, context_, target, traits_.cells, words ? words : "",
                         traits_.versionForEveryFolder))
      return;
    TakeOutput(*record, target);
    record->LayerText = cbxLayers.List(layerIndex);
    record->TPIType = cbxTPIOption.Text();
    ext.SetTPIType(cbxTPIOption.ListIndex());

    std::optional<NeighborhoodChoice> neighborhood;
    if (!ReadNeighborhood(record->DEMBand, cbxNbrHoodType, cbxSizeUnits, {&txtNbr1, &txtNbr2, &txtNbr3},
                          traits_.blankBeforeFirstMapUnits, neighborhood))
      return;
    if (neighborhood) {
      // A size without a value leaves the one remembered earlier in place, so a shape that uses
      // fewer boxes does not erase the others.
      if (neighborhood->remembered[0]) ext.SetTPINbrhoodParam1(*neighborhood->remembered[0]);
      if (neighborhood->remembered[1]) ext.SetTPINbrhoodParam2(*neighborhood->remembered[1]);
      if (neighborhood->remembered[2]) ext.SetTPINbrhoodParam3(*neighborhood->remembered[2]);
      record->Neighborhood = MakeNeighborhood(*neighborhood);
      record->NeighborhoodDescription = neighborhood->description;
    } else {
      // No shape named: the neighbourhood stays as created, with no
      // description and no size remembered.
      record->Neighborhood = std::make_shared<host::Neighborhood>();
    }
    ext.SetTPIShape(cbxNbrHoodType.ListIndex());
    ext.SetTPISizeUnits(cbxSizeUnits.ListIndex());
    record->ExcludeIfAnyNull = chkNull.Value() == 1;
    ext.SetExcludeIfAnyNull(record->ExcludeIfAnyNull);

    // The dialog's own checks come before the question about replacing an existing output, so the
    // user is not asked to give up a raster for a request that is then refused.
    if (!CompleteRecord(*record)) return;
    if (!OfferToReplaceExisting(target, txtOutput)) return;

    // Format and folder are remembered only here, after the last possible refusal.
    ext.SetOutputFormat(cbxFormat.ListIndex());
    ext.SetDirectoryPath(target.folder);
    // The computation runs only when this flag is true, and it needs the stored request as its
    // input. Both must be in the extension before the form unloads, because the command carries on
    // once the modal dialog has closed.
    ext.SetShouldContinue(true);
    StoreRequest(*record);
    forms::Unload(*this);
  } catch (...) {
    HandleProcedureError(true, "cmdOK_Click", traits_.source);
  }
}

}  // namespace quarnel
