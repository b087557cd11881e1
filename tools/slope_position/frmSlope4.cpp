/*
 * Supplies the 4-class dialog's legend, names and instructions, and adds a slope threshold S to
 * the base's A and B. The middle TPI band is shared by classes 2 and 3, which S tells apart. The
 * constructor takes the side-by-side layout and then places its own controls, and FillSlopeRecord
 * turns the accepted values into a Slope4Request.
 */
#include "tools/slope_position/frmSlope4.h"

#include <algorithm>

#include "shell/clsExtension.h"
#include "tools/slope_position/ClassificationScheme.h"

namespace quarnel {
namespace {

// [A] red, [B] blue, [S] green.
const std::vector<const char*> kSlope4LegendLines = {
    R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset0 MS Sans Serif;}})",
    R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;\red0\green128\blue0;})",
    R"(\viewkind4\uc1\pard\b\f0\fs18 Class 1:  Canyons\b0 )",
    R"(\par      TPI <= \cf1\b [A]\cf0\b0  units)",
    R"(\par )",
    R"(\par \b Class 2:  Gentle Slopes\b0 )",
    R"(\par      \cf1\b [A]\cf0\b0  units < TPI <= \cf2\b [B]\cf0\b0  units)",
    R"(\par      Slope <= \cf3\b [S]\cf0\b0  degrees)",
    R"(\par )",
    R"(\par \b Class 3:  Steep Slopes\b0 )",
    R"(\par      \cf1\b [A]\cf0\b0  units < TPI <= \cf2\b [B]\cf0\b0  units)",
    R"(\par      Slope > \cf3\b [S]\cf0\b0  degrees)",
    R"(\par )",
    R"(\par \b Class 4:  Ridges\b0 )",
    R"(\par \pard      TPI > \cf2\b [B]\cf0\b0  units\f1\fs17 )",
    R"(\par })",
    " ",
};

// Here the template's headings use the default names themselves, so one list serves as both names
// and captions. By the legend, with A = -1, B = 1 and S = 5, a cell of TPI 0 falls in class 2 at 3
// degrees and in class 3 at 8.
SlopeDialogTraits Slope4Traits() {
  const auto defaults = Slope4Request{}.ClassNames;
  return {ClassFamily::Slope4,
          {defaults.begin(), defaults.end()},
          kSlope4LegendLines,
          {defaults.begin(), defaults.end()},
          "This tool will create a 4-category Slope Classification raster based on the Topographic Position Index "
          "and the Slope of each cell.  Depending on your threshold values, low TPI values will be classified as "
          "\"Canyons\", TPI values around 0 will be classified as either \"Gentle Slopes\" or \"Steep Slopes\" "
          "depending on the actual slope, and high TPI values will be classified as \"Ridges\".  You may change the "
          "classification names by clicking the \"Reset Class Names\" button."};
}

}  // namespace

frmSlope4::frmSlope4()
    : SlopeDialogOf({.formName = "frmSlope4",
                     .caption = " 4-Category Slope Position Parameters:",
                     .source = "frmSlope4",
                     .defaultBaseName = "Slope_4",
                     .browseTitle = "Specify Output Slope Position Raster Dataset",
                     .rasterWords = "inverted",
                     .blankBeforeFirstMapUnits = true,
                     .versionForEveryFolder = true},
                    Slope4Traits(), &clsExtension::SetfrmSlope4Return),
      Label3(this, "Label3"),
      txtThreshS(this, "txtThreshS") {
  // Added after the base's A and B, S gets index 2, the position FillSlopeRecord reads it from.
  // Its box and label are members of this class, so the base constructor could not add them.
  AddThreshold(txtThreshS, Label3, 'S', forms::RGB(0, 192, 0));
  // The shared layout comes first, so that the positions given below are the ones that stand.
  DesignSideBySideLayout();
  Place(imgNbrhoodParams, 15, 1125, 6345, 4965, 37);
  Place(rtbClasses, 105, 1200, 3420, 3450, 38);
  Place(lblParam1, 3705, 4365, 1275, 195, 43);
  Place(lblParam2, 3675, 4785, 1305, 195, 44);
  Place(lblParam3, 3705, 5220, 1275, 195, 45);
  // A and B share a row, with S below A. The legend ends at 1200 + 3450 = 4650, which leaves 90
  // above the first row; the second row starts 90 below the first one's end at 5055.
  Place(Label2, 255, 4770, 495, 240, 46);
  Place(txtThreshA, 795, 4740, 810, 315, 8);
  Place(Label1, 1920, 4770, 495, 240, 47);
  Place(txtThreshB, 2460, 4740, 810, 315, 9);
  Place(Label3, 270, 5175, 495, 240, 48);
  Place(txtThreshS, 795, 5145, 810, 315, 10);
}

void frmSlope4::FillSlopeRecord(TPIRequest& record, const std::vector<std::string>& names,
                                const std::vector<double>& thresholds) {
  auto& request = static_cast<Slope4Request&>(record);
  // Needs exactly four names, the size of the array; the base keeps as many as there are defaults.
  std::copy(names.begin(), names.end(), request.ClassNames.begin());
  request.SplitA = thresholds.at(0);
  request.SplitB = thresholds.at(1);
  // S comes after both TPI breaks, whatever its value: the order check passes over it.
  request.SplitS = thresholds.at(2);
  request.ClassificationScheme = BuildSlope4Scheme(request.ClassNames, request.SplitA, request.SplitB, request.SplitS);
}

void frmSlope4::ClearOnOpening() { Extension().SetfrmTPIReturn(nullptr); }

}  // namespace quarnel
