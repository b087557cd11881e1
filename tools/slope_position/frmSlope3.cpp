/*
 * Supplies what the 3-class dialog adds to its base: the legend template, default names,
 * instructions, control positions and the filling of a Slope3Request. The base constructor already
 * adds thresholds A and B, so this one only lays out the form. When OK's checks pass, the base
 * calls FillSlopeRecord with names and thresholds in class order and in the order added.
 */
#include "tools/slope_position/frmSlope3.h"

#include "shell/clsExtension.h"
#include "tools/slope_position/ClassificationScheme.h"
#include "ui/CornerGrip.h"

namespace quarnel {
namespace {

// The legend's template: the class captions and the "[A]" and "[B]"
// markers are replaced by the names and the thresholds.
const std::vector<const char*> kLegendLines = {
    R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset0 MS Sans Serif;}})",
    R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})",
    R"(\viewkind4\uc1\pard\b\f0\fs18 Class 1:  Canyon Bottoms\b0 )",
    R"(\par      TPI <= \cf1\b [A]\cf0\b0  units)",
    R"(\par )",
    R"(\par \b Class 2:  Slopes\b0 )",
    R"(\par      \cf1\b [A]\cf0\b0  units < TPI <= \cf2\b [B]\cf0\b0  units )",
    R"(\par )",
    R"(\par \b Class 3:  Ridges\b0 )",
    R"(\par \pard      TPI > \cf2\b [B]\cf0\b0  units\f1\fs17 )",
    R"(\par })",
    " ",
};

// The captions have to match the headings in the legend template, and the default names the words
// in the instructions, or the replacements find nothing. That is why class 1 has both "Canyon
// Bottoms" and "Canyons": with the default name standing, the legend heading becomes "Class 1:
// Canyons".
SlopeDialogTraits Slope3Traits() {
  const auto defaults = Slope3Request{}.ClassNames;
  return {ClassFamily::Slope3,
          {defaults.begin(), defaults.end()},
          kLegendLines,
          {"Canyon Bottoms", "Slopes", "Ridges"},
          "This tool will create a 3-category Slope Classification raster based solely on the Topographic Position "
          "Index of each cell.  Depending on your threshold values, low TPI values will be classified as "
          "\"Canyons\", TPI values around 0 will be classified as \"Slopes\", and high TPI values will be classified "
          "as \"Ridges\".  You may change the classification names by clicking the \"Reset Class Names\" button."};
}

}  // namespace

frmSlope3::frmSlope3()
    : SlopeDialogOf({.formName = "frmSlope3",
                     .caption = " 3-Category Slope Position Parameters:",
                     .source = "frmSlope3",
                     .defaultBaseName = "Slope_3",
                     .browseTitle = "Specify Output Slope Position Raster Dataset"},
                    Slope3Traits(), &clsExtension::SetfrmSlope3Return) {
  // The legend on the left, the layer, type and neighbourhood column on the
  // right, the thresholds and the rename button under the legend.
  auto& f = Design();
  // The left panel ends at 60 + 4350 = 4410, 60 short of the right column at 4470; that column and
  // the output panel both end at 9480. Both upper columns end at 4230, so a change of one height
  // or width has to be carried through to its neighbours.
  f.Width = 9630;
  f.Height = 8580;
  Place(txtMessage, 120, 120, 9270, 1095, 0);

  Place(imgNbrhoodParams, 60, 1290, 4350, 2940, 30);
  Place(rtbClasses, 120, 1350, 4230, 2820, 20);
  rtbClasses.Design().ScrollBars = 2;
  Place(imgBackTop, 4470, 1290, 5010, 1380, 31);
  Place(lblLayer, 4590, 1350, 4770, 255, 32);
  Place(cbxLayers, 4590, 1620, 4770, 315, 1);
  Place(lblSelTPIType, 4590, 1980, 4770, 255, 33);
  lblSelTPIType.Design().Caption = "-- Select TPI Type to create --";
  Place(cbxTPIOption, 4590, 2250, 4770, 315, 2);
  Place(imgNbrOptions, 4470, 2730, 5010, 1500, 34);
  Place(lblNbrOptions, 4590, 2790, 4770, 255, 35);
  Place(lblNbrhoodShape, 4590, 3060, 2280, 255, 36);
  Place(cbxNbrHoodType, 4590, 3330, 2280, 315, 3);
  Place(lblNbrhoodSizeUnits, 4590, 3690, 2280, 255, 37);
  Place(cbxSizeUnits, 4590, 3900, 2280, 315, 4);
  Place(lblParam1, 6930, 3120, 1260, 255, 38);
  Place(lblParam2, 6930, 3480, 1260, 255, 39);
  Place(lblParam3, 6930, 3840, 1260, 255, 40);
  Place(txtNbr1, 8250, 3060, 1110, 315, 5);
  Place(txtNbr2, 8250, 3420, 1110, 315, 6);
  Place(txtNbr3, 8250, 3780, 1110, 315, 7);

  // Label2 belongs to threshold A and Label1 to B, as the base pairs them; swapping their places
  // would put each marker beside the wrong box.
  Place(Label2, 120, 4350, 780, 255, 41);
  Place(txtThreshA, 960, 4320, 1200, 315, 8);
  Place(Label1, 2280, 4350, 780, 255, 42);
  Place(txtThreshB, 3120, 4320, 1200, 315, 9);
  Place(cmdReset, 120, 4770, 1935, 375, 10);
  Place(chkNull, 2220, 4800, 7170, 315, 11);

  Place(imgParamsBack, 60, 5280, 9420, 1620, 43);
  Place(lblFormat, 180, 5400, 2700, 255, 44);
  Place(cbxFormat, 3000, 5350, 6360, 315, 12);
  Place(lblOutputName, 180, 5790, 9180, 255, 45);
  Place(txtOutput, 180, 6060, 8700, 315, 13);
  Place(cmdGetWorkspace, 8940, 6040, 420, 355, 14);
  Place(cmdCancel, 2940, 7050, 1215, 375, 15);
  Place(cmdManual, 4260, 7050, 1215, 375, 16);
  Place(cmdOK, 5580, 7050, 1215, 375, 17);
  DesignCornerGrip(imgCornerBars, 9210, 7230);
}

void frmSlope3::FillSlopeRecord(TPIRequest& record, const std::vector<std::string>& names,
                                const std::vector<double>& thresholds) {
  // The cast relies on NewRecord, which makes a Slope3Request for this dialog.
  auto& request = static_cast<Slope3Request&>(record);
  // The array has room for exactly three names; names has three because the base sizes it from the
  // defaults, and a longer list would write past the end.
  std::copy(names.begin(), names.end(), request.ClassNames.begin());
  // Positions follow the order of the AddThreshold calls: A is 0, B is 1. at() throws if one is
  // missing.
  request.SplitA = thresholds.at(0);
  request.SplitB = thresholds.at(1);
  // Built last, since it reads the names and splits just put into the record.
  request.ClassificationScheme = BuildSlope3Scheme(request.ClassNames, request.SplitA, request.SplitB);
}

}  // namespace quarnel
