/*
 * Gathers the settings for a Shannon's Index raster: a band, a circular radius in cells, the
 * treatment of NoData and the output. The class name gives no hint of this; the title and the
 * message text do. ArcApplication loads the remembered settings into the controls, CheckEnable
 * guards the OK button while the user edits, and the OK handler validates, writes the settings
 * back and passes the request to Accept. The list row is also the index into the inherited
 * BandList, so the two must keep the same order.
 */
#include "tools/raster_tools/frmLayerID.h"

#include "common/ErrorHandling.h"
#include "common/KeyFilters.h"
#include "common/Layers.h"
#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/Variant.h"
#include "shell/clsExtension.h"

namespace quarnel {
namespace {
constexpr const char* kLayerIDSource = "frmLayerID";
}  // namespace

frmLayerID::frmLayerID()
    : RasterToolDialogOf({"frmLayerID", " Shannon's Index Parameters:", kLayerIDSource, "Shannon",
                          "Specify Output Shannon's Index Raster Dataset", "Shannon's Index", true},
                         &clsExtension::SetfrmLayerIDReturn),
      lblLayer(this, "lblLayer"),
      lbxLayers(this, "lbxLayers"),
      lblNbrHoodSize(this, "lblNbrHoodSize"),
      txtCells(this, "txtCells"),
      lblCells(this, "lblCells"),
      chkNull(this, "chkNull") {
  DesignForm(6345, 4425);
  Place(txtMessage, 75, 75, 6210, 960, 0);
  Place(lblLayer, 705, 1095, 1710, 195, 30);
  lblLayer.Design().Caption = "-- Select Raster Layer --";
  lblLayer.Design().Alignment = 2;
  Place(lbxLayers, 75, 1305, 3315, 1815, 1);
  DesignOutputSection({.formatLabel = {3735, 1260},
                       .format = {3735, 1485},
                       .formatWidth = 2340,
                       .nameLabel = {135, 3375},
                       .output = {150, 3585},
                       .browse = {5805, 3570},
                       .buttons = {1567, 4080},
                       .grip = {6135, 4200}});
  // With automatic sizing on, the label would follow its caption and the width and height set next
  // would not last.
  lblFormat.Design().AutoSize = false;
  lblFormat.Design().Width = 1560;
  lblFormat.Design().Height = 195;
  Place(lblNbrHoodSize, 3735, 1965, 2160, 195, 31);
  lblNbrHoodSize.Design().Caption = "Circular Neighborhood Radius:";
  Place(txtCells, 4140, 2190, 1245, 315, 2);
  txtCells.Design().Alignment = 2;
  txtCells.Design().Text = "txtCells";
  Place(lblCells, 5460, 2250, 330, 195, 32);
  lblCells.Design().Caption = "Cells";
  Place(chkNull, 3630, 2670, 2535, 405, 3);
  chkNull.Design().Caption = "Set to NoData if any NoData cells in neighborhood";
  Place(imgBackTop, 15, 15, 6330, 3195, 33);
  Place(imgParamsBack, 0, 3240, 6345, 795, 34);

  // These handlers do no more than have the state of OK worked out again. They capture this, so
  // the form must not move while its controls are in use.
  lbxLayers.Click = [this] { CheckEnableHandler("lbxLayers_Click"); };
  cbxFormat.Click = [this] { CheckEnableHandler("cbxFormat_Click"); };
  chkNull.Click = [this] { CheckEnableHandler("chkNull_Click"); };
  txtCells.Change = [this] { CheckEnableHandler("txtCells_Change"); };
  txtCells.KeyPress = [this](int& key) { CheckNumericIntegerPositive(key, txtCells); };
  cmdOK.Click = [this] { cmdOK_Click(); };
}

std::vector<RasterToolDialog::Anchor> frmLayerID::Anchors() {
  return {{&cbxFormat, 5, 2},      {&chkNull, 5, 2},       {&cmdCancel, 5, 5},  {&cmdGetWorkspace, 5, 5},
          {&cmdManual, 5, 5},      {&cmdOK, 5, 5},         {&imgBackTop, 3, 3}, {&imgCornerBars, 5, 5},
          {&imgParamsBack, 3, 5},  {&lblCells, 5, 2},      {&lblFormat, 5, 2},  {&lblLayer, 4, 2},
          {&lblNbrHoodSize, 5, 2}, {&lblOutputName, 2, 5}, {&lbxLayers, 3, 3},  {&txtCells, 5, 2},
          {&txtMessage, 3, 2},     {&txtOutput, 3, 5}};
}

// Sets up a new showing. The old request and the continue flag are cleared before anything is
// filled, so a failure further down cannot leave an earlier request looking like a fresh one.
void frmLayerID::ArcApplication(const ToolContext& context) {
  try {
    TakeContext(context);
    auto& ext = Extension();
    ext.SetfrmLayerIDReturn(nullptr);
    ext.SetShouldContinue(false);
    FillBandList(lbxLayers);
    txtMessage.SetText(
        "This tool will calculate Shannon's Index for all cells within a specified circular neighborhood.  In "
        "general, higher values reflect more diversity and better balance among unique values.  There are "
        "multiple definitions of this statistic so please refer to the manual for the exact formula used.  If you "
        "plan to use the Shannon's Index Raster as a cost layer for the Brimwold analysis, please remember to "
        "invert it so that the 'best' diversity values will have the lowest cost.");
    FillOutputSection();
    // Anything below 1 is not a usable radius and is replaced by 3: a stored 0 shows "3", a stored
    // 7 shows "7".
    const int32_t radius = ext.NeighborhoodSize() < 1 ? 3 : ext.NeighborhoodSize();
    txtCells.SetText(std::to_string(radius));
    // This setting is shared with the density dialog, whose OK writes the same property, so the
    // box may start with the choice made there.
    chkNull.SetValue(ext.ExcludeIfAnyNull() ? 1 : 0);
    CheckEnable();
  } catch (...) {
    HandleProcedureError(true, "ArcApplication", kLayerIDSource);
  }
}

void frmLayerID::CheckEnable() {
  try {
    // Tests just that a radius text is present, not what it says. A "0" therefore enables OK and
    // is turned down by the handler with a message.
    cmdOK.SetEnabled(!txtOutput.Text().empty() && !txtCells.Text().empty() && lbxLayers.ListIndex() >= 0);
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kLayerIDSource);
  }
}

// Validates in the order band, radius, output, replacement. Each return before the end leaves both
// the remembered settings and the request slot as they were.
void frmLayerID::cmdOK_Click() {
  try {
    auto& ext = Extension();
    auto record = NewRecord();
    const int32_t row = lbxLayers.ListIndex();
    if (row < 0 || row >= static_cast<int32_t>(BandList.size()))
      RaiseError(host::err::SubscriptOutOfRange, "No raster layer is selected",
                 std::string("Quarnel.") + kLayerIDSource);
    record->Band = BandList[row];
    // A text without a whole number becomes 0, which falls into the same refused range as a typed
    // 0, so one test covers both cases.
    const int32_t radius = WholeNumberIn(txtCells.Text()).value_or(0);
    if (radius < 1) {
      forms::MsgBox(
          std::string("Invalid Neighborhood Radius Value:") + kCrLf + "Neighborhood radius must be >= 1 raster cell...",
          forms::vbOKOnly, "Invalid Neighborhood Size:");
      txtCells.SetFocus();
      return;
    }
    record->Radius = radius;

    OutputTarget target;
    if (!ResolveOutput(target)) return;
    TakeOutput(*record, target);
    // Takes the row text as the list shows it, so the request names the band in the words the user
    // saw.
    record->LayerText = lbxLayers.List(row);
    record->ExcludeIfAnyNull = chkNull.Value() == 1;
    if (!OfferToReplaceExisting(target, txtOutput, false)) return;

    // Written after the last possible return, so a cancelled or refused attempt does not change
    // what the next showing starts with.
    ext.SetNeighborhoodSize(record->Radius);
    ext.SetExcludeIfAnyNull(record->ExcludeIfAnyNull);
    Accept(*record, target);
  } catch (...) {
    HandleProcedureError(true, "cmdOK_Click", kLayerIDSource);
  }
}

}  // namespace quarnel
