/*
 * Collects the band, the degrees of freedom and the output target for the chi-square transform.
 * The constructor lays out and wires the controls, and ArcApplication then fills them for a run
 * and clears the previous request. Changes to the controls wired here lead to CheckEnable, a quick
 * test that decides whether OK can be clicked. cmdOK_Click does the stricter checks, and Accept
 * receives the record once they have all passed.
 */
#include "tools/mahalanobis/chi_square/frmChiSquareRaster.h"

#include <cmath>
#include <limits>

#include "common/ErrorHandling.h"
#include "common/KeyFilters.h"
#include "common/Layers.h"
#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/os/Locale.h"
#include "shell/clsExtension.h"

namespace quarnel {
namespace {
constexpr const char* kChiSquareRasterSource = "frmChiSquareRaster";
}  // namespace

frmChiSquareRaster::frmChiSquareRaster()
    : RasterToolDialogOf({"frmChiSquareRaster", " Chi-Square Transformation Parameters:", kChiSquareRasterSource,
                          "P_vals", "Specify Output Chi-Square Raster Dataset", "inverted"},
                         &clsExtension::SetfrmChiSquareRasterReturn),
      lblLayer(this, "lblLayer"),
      cbxLayers(this, "cbxLayers"),
      txtDF(this, "txtDF"),
      lblAdd(this, "lblAdd") {
  DesignForm(6375, 3600);
  Place(txtMessage, 90, 75, 6195, 960, 0);
  DesignLabel(lblLayer, "-- Select Raster Layer --", 930, 1155, 2);
  Place(cbxLayers, 352, 1395, 2895, 315, 1);
  cbxLayers.Design().Text = "Combo1";
  Place(txtDF, 1050, 1935, 885, 315, 3);
  txtDF.Design().Alignment = 2;
  // A placeholder until ArcApplication empties the box; it is not a number, so it cannot enable
  // OK.
  txtDF.Design().Text = "txtDF";
  DesignLabel(lblAdd, "Chi Square Degrees of Freedom (# Variables - 1)", 2010, 1995);
  Place(imgBackTop, 15, 15, 6345, 2355, 32);
  Place(imgParamsBack, 15, 2385, 6345, 795, 33);
  DesignOutputSection(kLayerAndNumberOutputLayout);
  cbxFormat.Design().TabIndex = 2;

  // Picking an entry raises Click and typing raises Change; both are wired because CheckEnable
  // looks at the combo's text, however it got there.
  cbxLayers.Click = [this] { CheckEnableHandler("cbxLayers_Click"); };
  cbxLayers.Change = [this] { CheckEnableHandler("cbxLayers_Change"); };
  cbxFormat.Click = [this] { CheckEnableHandler("cbxFormat_Click"); };
  cbxFormat.Change = [this] { CheckEnableHandler("cbxFormat_Change"); };
  txtDF.Change = [this] { CheckEnableHandler("txtDF_Change"); };
  // The filter works on keystrokes, so text that arrives another way is still judged by
  // DegreesOfFreedom.
  txtDF.KeyPress = [this](int& key) { CheckNumericIntegerPositive(key, txtDF); };
  cmdOK.Click = [this] { cmdOK_Click(); };
}

std::vector<RasterToolDialog::Anchor> frmChiSquareRaster::Anchors() {
  return {{&cbxFormat, 5, 5},     {&cbxLayers, 3, 5},     {&cmdCancel, 5, 5},  {&cmdGetWorkspace, 5, 5},
          {&cmdManual, 5, 5},     {&cmdOK, 5, 5},         {&imgBackTop, 3, 3}, {&imgCornerBars, 5, 5},
          {&imgParamsBack, 3, 5}, {&lblFormat, 5, 5},     {&lblLayer, 2, 5},   {&txtDF, 3, 5},
          {&lblAdd, 5, 5},        {&lblOutputName, 2, 5}, {&txtMessage, 3, 3}, {&txtOutput, 3, 5}};
}

// Used both by CheckEnable and by cmdOK_Click, so the button and the final check agree on what is
// valid. \"2.5\" gives 2, \"3.5\" gives 4, and \"0.5\" rounds to 0 and gives nothing.
std::optional<int32_t> frmChiSquareRaster::DegreesOfFreedom(const std::string& text) {
  const auto number = os::ParseNumber(text);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  // Rounding comes before the range test, so 0.6 is accepted as 1 and 2147483647.5, which rounds
  // to 2147483648, is refused. The test also keeps the cast below defined, as a double outside the
  // range of int32_t must not be converted.
  const double rounded = os::RoundHalfEven(*number);
  // Beyond a 32-bit integer the value is no valid count: OK stays disabled
  // rather than an error report at every key typed.
  if (rounded < 1 || rounded > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(rounded);
}

void frmChiSquareRaster::ArcApplication(const ToolContext& context) {
  try {
    TakeContext(context);
    auto& ext = Extension();
    FillBandList(cbxLayers);
    txtMessage.SetText(
        std::string(
            "This tool will transform a raster of Chi-Square values (i.e. Mahalanobis distance values) to P-values "
            "based "
            "on the Chi-Square distribution with N-1 degrees of freedom.  If and only if the N input variables are "
            "normally distributed, then the Mahalanobis values will follow a Chi-Square distribution with N-1 degrees "
            "of "
            "freedom.") +
        kCrLf + " " + kCrLf +
        "Select the raster layer of Chi-Square values (i.e. the Mahalanobis raster) layer from the list below, and "
        "enter the number of degrees of freedom to use in the Chi-Square transformation.  The degrees of freedom "
        "should be equal to [Number of Variables - 1] used in the original Mahalanobis analysis.  For example, if 6 "
        "rasters were used to create the Mahalanobis raster, then the Degrees of Freedom would be [6 - 1] = 5.  "
        "Finally, specify the name of your new raster and where to save it." +
        kCrLf);
    FillOutputSection();
    CheckEnable();
    txtDF.SetText("");
    // Drops the request of an earlier run and lowers the flag, so that closing the dialog without
    // OK does not leave the old request to be run again.
    ext.SetfrmChiSquareRasterReturn(nullptr);
    ext.SetShouldContinue(false);
  } catch (...) {
    HandleProcedureError(true, "ArcApplication", kChiSquareRasterSource);
  }
}

void frmChiSquareRaster::CheckEnable() {
  try {
    // This asks for some layer text, not for a layer that exists: a mistyped name still enables OK
    // and is caught by ChosenRow in cmdOK_Click.
    cmdOK.SetEnabled(DegreesOfFreedom(txtDF.Text()).has_value() && !txtOutput.Text().empty() &&
                     !cbxLayers.Text().empty());
  } catch (...) {
    HandleProcedureError(false, "CheckEnable", kChiSquareRasterSource);
  }
}

// The result indexes BandList as well as the combo, so the two must stay in the same order. Typed
// text has to match an entry exactly; of two entries with the same text the first is taken, and -1
// means no match.
int32_t frmChiSquareRaster::ChosenRow() {
  const int32_t row = cbxLayers.ListIndex();
  if (row >= 0 && row < static_cast<int32_t>(BandList.size())) return row;
  // The combo takes typed text: it counts when it names an entry.
  for (int32_t i = 0; i < cbxLayers.ListCount(); ++i)
    if (cbxLayers.List(i) == cbxLayers.Text()) return i;
  return -1;
}

void frmChiSquareRaster::cmdOK_Click() {
  try {
    // The record is filled step by step and handed on by Accept at the end, so each early return
    // below leaves the dialog open with nothing accepted.
    auto record = NewRecord();
    const int32_t row = ChosenRow();
    if (row < 0) {
      forms::MsgBox(std::string("Problem:") + kCrLf + kCrLf + "'" + cbxLayers.Text() +
                        "' is not a raster layer of the map." + kCrLf +
                        "Please select the raster layer from the list...",
                    forms::vbOKOnly, "Invalid Raster Layer:");
      cbxLayers.SetFocus();
      return;
    }
    record->Band = BandList[row];

    OutputTarget target;
    if (!ResolveOutput(target)) return;
    TakeOutput(*record, target);
    // Taken from the list by row, not from the edit box, so the report names the entry that
    // belongs to the chosen band.
    record->LayerText = cbxLayers.List(row);

    const auto degrees = DegreesOfFreedom(txtDF.Text());
    if (!degrees) {
      forms::MsgBox(std::string("Problem:") + kCrLf + kCrLf + "Please enter a valid value for Degrees of Freedom." +
                        kCrLf + "This value should be equal to the 1 less than number of input variables...",
                    forms::vbOKOnly, "Invalid Value:");
      txtDF.SetFocus();
      return;
    }
    record->DegreesOfFreedom = *degrees;

    // Asked last, so the user is not questioned about replacing a dataset for a request that would
    // still be refused over its layer or degrees of freedom.
    if (!OfferToReplaceExisting(target, txtOutput)) return;
    Accept(*record, target);
  } catch (...) {
    HandleProcedureError(true, "cmdOK_Click", kChiSquareRasterSource);
  }
}

}  // namespace quarnel
