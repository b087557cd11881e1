/*
 * Collects a raster band, an optional constant and an output name for the inversion, which is
 * itself done elsewhere. Opening the dialog fills the band list and proposes a constant, and each
 * relevant change runs CheckEnable, which also switches the constant's box on and off with its
 * check box. OK checks the number strictly, since CheckEnable merely sees whether a text is there,
 * and then passes the request to Accept. The row in cbxLayers doubles as the index into the
 * inherited BandList.
 */
#include "tools/raster_tools/frmInvertRaster.h"

#include <cmath>

#include "common/ErrorHandling.h"
#include "common/KeyFilters.h"
#include "common/Layers.h"
#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Units.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"

namespace quarnel {
namespace {
constexpr const char* kInvertFormSource = "...Form = frmInvertRaster";
}  // namespace

frmInvertRaster::frmInvertRaster()
    : RasterToolDialogOf({"frmInvertRaster", " Invert Raster Parameters:", kInvertFormSource, "Invert",
                          "Specify Output Inverted Raster Dataset", "inverted", true},
                         &clsExtension::SetfrmInvertReturn),
      lblLayer(this, "lblLayer"),
      cbxLayers(this, "cbxLayers"),
      chkAdd(this, "chkAdd"),
      txtAdd(this, "txtAdd"),
      lblAdd(this, "lblAdd") {
  DesignForm(6375, 3600);
  Place(txtMessage, 90, 75, 6195, 960, 0);
  Place(lblLayer, 930, 1155, 1710, 195, 30);
  lblLayer.Design().Caption = "-- Select Raster Layer --";
  lblLayer.Design().Alignment = 2;
  Place(cbxLayers, 352, 1395, 2895, 315, 1);
  cbxLayers.Design().Style = 2;
  Place(chkAdd, 345, 1935, 675, 315, 3);
  chkAdd.Design().Caption = "Add";
  Place(txtAdd, 1050, 1935, 885, 315, 4);
  txtAdd.Design().Alignment = 2;
  txtAdd.Design().Text = "txtAdd";
  Place(lblAdd, 2010, 1995, 3855, 195, 31);
  lblAdd.Design().Caption = "to all cells to avoid 'NoData' when input cell values = 0";
  Place(imgBackTop, 15, 15, 6345, 2355, 32);
  Place(imgParamsBack, 15, 2385, 6345, 795, 33);
  DesignOutputSection(kLayerAndNumberOutputLayout);
  // The fixed width and height below hold only while the label does not size itself to its
  // caption.
  lblFormat.Design().AutoSize = false;
  lblFormat.Design().Width = 1560;
  lblFormat.Design().Height = 195;
  cbxFormat.Design().TabIndex = 2;

  cbxLayers.Click = [this] { CheckEnableHandler("cbxLayers_Click"); };
  chkAdd.Click = [this] { CheckEnableHandler("chkAdd_Click"); };
  txtAdd.Change = [this] { CheckEnableHandler("txtAdd_Change"); };
  txtAdd.KeyPress = [this](int& key) {
    // The constant's box lets "," through besides what the filter passes;
    // OK reads "." alone as the decimal point and refuses a text with ",".
    if (key == ',') return;
    CheckNumericRealPositive(key, txtAdd);
  };
  cmdOK.Click = [this] { cmdOK_Click(); };
}

std::vector<RasterToolDialog::Anchor> frmInvertRaster::Anchors() {
  return {{&cbxFormat, 5, 5},     {&cbxLayers, 3, 5}, {&cmdCancel, 5, 5},     {&cmdGetWorkspace, 5, 5},
          {&cmdManual, 5, 5},     {&cmdOK, 5, 5},     {&imgBackTop, 3, 3},    {&imgCornerBars, 5, 5},
          {&imgParamsBack, 3, 5}, {&lblFormat, 5, 5}, {&lblLayer, 2, 5},      {&chkAdd, 2, 5},
          {&txtAdd, 3, 5},        {&lblAdd, 5, 5},    {&lblOutputName, 2, 5}, {&txtMessage, 3, 3},
          {&txtOutput, 3, 5}};
}

// Fills the dialog for a new showing, then clears the previous request and the continue flag so
// that leaving without OK does not hand on an old result.
void frmInvertRaster::ArcApplication(const ToolContext& context) {
  try {
    TakeContext(context);
    auto& ext = Extension();
    FillBandList(cbxLayers);
    txtMessage.SetText(
        std::string(
            "This tool will mathematically invert the raster by inverting each cell value (i.e. Inverse X = 1/X).  Any "
            "cells with 0-value will automatically be converted to 'NoData' because you cannot divide a value by 0.  "
            "Optionally you may add some constant value to all cells before inverting it to prevent this from "
            "happening.") +
        kCrLf);
    FillOutputSection();
    // A remembered 0 counts as nothing remembered, so 0.1 is offered instead. With it, a cell of 0
    // becomes 1 / (0 + 0.1) = 10 rather than NoData.
    const double constant = ext.frmInvertAdd() == 0 ? 0.1 : ext.frmInvertAdd();
    chkAdd.SetValue(1);
    txtAdd.SetText(os::FormatGeneral(constant));
    CheckEnable();
    ext.SetfrmInvertReturn(nullptr);
    ext.SetShouldContinue(false);
  } catch (...) {
    HandleProcedureError(true, "ArcApplication", kInvertFormSource);
  }
}

// Keeps the constant's box and the OK button in line with the other controls. The constant is
// required only while its check box is ticked; otherwise the box is greyed out and its text, even
// an empty one, does not hold OK back.
void frmInvertRaster::CheckEnable() {
  try {
    bool addValuePresent = true;
    if (chkAdd.Value() == 1) {
      addValuePresent = !txtAdd.Text().empty();
      txtAdd.SetEnabled(true);
      txtAdd.SetBackColor(forms::vbWindowBackground);
    } else {
      txtAdd.SetEnabled(false);
      txtAdd.SetBackColor(forms::vbButtonFace);
    }
    cmdOK.SetEnabled(addValuePresent && !txtOutput.Text().empty() && !cbxLayers.Text().empty());
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kInvertFormSource);
  }
}

// Turns the controls into a request. Each failed check returns before Accept, so an incomplete
// record is simply dropped.
void frmInvertRaster::cmdOK_Click() {
  try {
    auto& ext = Extension();
    auto record = NewRecord();
    const int32_t row = cbxLayers.ListIndex();
    // The row indexes BandList directly, so it is tested against both ends first; a combo box
    // without a selection reports -1.
    if (row < 0 || row >= static_cast<int32_t>(BandList.size()))
      RaiseError(host::err::SubscriptOutOfRange, "No raster layer is selected",
                 std::string("Quarnel.") + kInvertFormSource);
    record->Band = BandList[row];

    OutputTarget target;
    if (!ResolveOutput(target)) return;
    TakeOutput(*record, target);
    record->LayerText = cbxLayers.List(row);

    // Stays 0 when the box is not ticked, which leaves the cell values unchanged before they are
    // inverted.
    double constant = 0;
    const bool add = chkAdd.Value() == 1;
    if (add) {
      // Numbers take "." as their decimal point: "0,1" is no number here,
      // and neither is a value beyond what a double holds.
      const auto typed = txtAdd.Text().empty() ? std::nullopt : os::ParseNumber(txtAdd.Text());
      // An empty text, one that does not parse and an infinite result all end here. A typed 0
      // passes, although the next showing will then propose 0.1 again.
      if (!typed || !std::isfinite(*typed)) {
        forms::MsgBox(std::string("Problem:") + kCrLf + kCrLf +
                          "Please enter a valid value to add to input raster, to avoid" + kCrLf +
                          "'NoData' values when input cells are equal to Zero...",
                      forms::vbOKOnly, "Invalid Value:");
        txtAdd.SetFocus();
        return;
      }
      constant = *typed;
      // Stored only when the constant is in use, so a run without it keeps the number remembered
      // from before.
      ext.SetfrmInvertAdd(constant);
    }
    record->AddValue = constant;
    ext.SetfrmInvertShouldAdd(add);

    // Asked after the constant has been checked, so the user is not questioned about replacing a
    // dataset for a run that a bad number would stop.
    if (!OfferToReplaceExisting(target, txtOutput)) return;
    Accept(*record, target);
  } catch (...) {
    HandleProcedureError(true, "cmdOK_Click", kInvertFormSource);
  }
}

}  // namespace quarnel
