/*
 * Builds the form for a slope classification into six classes and turns its confirmed input into a
 * Slope6Request. Slope6Traits supplies the wording and default names that are the same for every
 * instance, and the constructor passes them to the base together with the clsExtension setter that
 * receives the request. The constructor then registers three thresholds and positions the
 * controls. FillSlopeRecord later reads the numbers back by position, so the registration order
 * and the indices there have to change together.
 */
#include "tools/slope_position/frmSlope6.h"

#include <algorithm>

#include "shell/clsExtension.h"
#include "tools/slope_position/ClassificationScheme.h"

namespace quarnel {
namespace {

// [A] red, [B] blue, [C] magenta, [S] green, [D] olive.
const std::vector<const char*> kSlope6LegendLines = {
    R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset0 MS Sans Serif;}})",
    R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;\red255\green0\blue255;\red0\green128\blue0;\red128\green128\blue0;})",
    R"(\viewkind4\uc1\pard\b\f0\fs18 Class 1:  Valleys\b0 )",
    R"(\par      TPI <= \cf1\b [A]\cf0\b0  units)",
    R"(\par \b )",
    R"(\par Class 2:  Lower Slopes\b0 )",
    R"(\par      \cf1\b [A]\cf0\b0  units < TPI <= \cf2\b [B]\cf0\b0  units)",
    R"(\par )",
    R"(\par \b Class 3:  Gentle Slopes\b0 )",
    R"(\par      \cf2\b [B]\cf0\b0  units < TPI <= \cf3\b [C]\cf0\b0  units)",
    R"(\par      Slope <= \cf4\b [S]\cf0\b0  degrees)",
    R"(\par )",
    R"(\par \b Class 4:  Steep Slopes\b0 )",
    R"(\par      \cf2\b [B]\b0  \cf0 units < TPI <= \cf3\b [C]\cf0\b0  units)",
    R"(\par      Slope > \cf4\b [S]\cf0\b0  degrees)",
    R"(\par \b )",
    R"(\par Class 5:  Upper Slopes\b0 )",
    R"(\par      \cf3\b [C]\cf0\b0  units < TPI <=\cf5  \b [D]\cf0\b0  units)",
    R"(\par )",
    R"(\par \b Class 6:  Ridges\b0 )",
    R"(\par      TPI > \cf5\b [D]\cf0\b0  units\f1\fs17 )",
    R"(\par })",
    " ",
};

// The default names come from a fresh Slope6Request, so the dialog and the record cannot disagree
// about them. By the legend, with A = -8, B = -3, C = 3, D = 8 and S = 5, a TPI of 1 is class 3 at
// slope 4 and class 4 at slope 6, while a TPI of exactly 3 still belongs to those two classes and
// not to class 5.
SlopeDialogTraits Slope6Traits() {
  // A named copy, because the temporary request is gone after this statement while the iterators
  // below still need the names.
  const auto defaults = Slope6Request{}.ClassNames;
  return {ClassFamily::Slope6,
          {defaults.begin(), defaults.end()},
          kSlope6LegendLines,
          {defaults.begin(), defaults.end()},
          "This tool will create a 6-category Slope Classification raster based on the Topographic Position Index "
          "and the Slope of each cell.  Depending on your threshold values, extreme low TPI values will be classified "
          "as \"Valleys\", moderately low TPI values will be classified as \"Lower Slopes\", TPI values around 0 will "
          "be classified as either \"Gentle Slopes\" or \"Steep Slopes\" depending on the actual slope, moderately "
          "high TPI values will be classified as \"Upper Slopes\" and extreme high TPI values will be classified as "
          "\"Ridges\".  You may change the classification names by clicking the \"Reset Class Names\" button.  This "
          "classification scheme is based on an example in Tesselby' original poster (see manual for reference)."};
}

}  // namespace

frmSlope6::frmSlope6()
    : SlopeDialogOf({.formName = "frmSlope6",
                     .caption = " 6-Category Slope Position Parameters:",
                     .source = "frmSlope6",
                     .defaultBaseName = "Slope_6",
                     .browseTitle = "Specify Output Slope Position Dataset",
                     .rasterWords = "inverted",
                     .blankBeforeFirstMapUnits = true,
                     .versionForEveryFolder = true},
                    Slope6Traits(), &clsExtension::SetfrmSlope6Return),
      Label4(this, "Label4"),
      txtThreshC(this, "txtThreshC"),
      Label5(this, "Label5"),
      txtThreshD(this, "txtThreshD"),
      Label3(this, "Label3"),
      txtThreshS(this, "txtThreshS") {
  // The message for a C that is no number names it in lower case.
  AddThreshold(txtThreshC, Label4, 'C', forms::RGB(255, 0, 255), 'c');
  // D has to be registered after C and before S, since FillSlopeRecord expects it at index 3.
  AddThreshold(txtThreshD, Label5, 'D', forms::RGB(128, 128, 0));
  AddThreshold(txtThreshS, Label3, 'S', forms::RGB(0, 192, 0));
  // Runs before the Place calls, so that the positions given below are the last ones these
  // controls receive here.
  DesignSideBySideLayout();
  Place(imgNbrhoodParams, 15, 1110, 6345, 4980, 37);
  Place(rtbClasses, 105, 1200, 3420, 3105, 38);
  Place(lblParam1, 3720, 4365, 1245, 195, 43);
  Place(lblParam2, 3690, 4785, 1275, 195, 44);
  Place(lblParam3, 3720, 5220, 1245, 195, 45);
  // The thresholds stand in two columns, A, C and S on the left and B and D on the right.
  Place(Label2, 255, 4395, 495, 240, 46);
  Place(txtThreshA, 795, 4358, 810, 315, 8);
  Place(Label1, 1920, 4395, 495, 240, 47);
  Place(txtThreshB, 2460, 4358, 810, 315, 9);
  Place(Label4, 255, 4785, 495, 240, 48);
  Place(txtThreshC, 795, 4748, 810, 315, 10);
  Place(Label5, 1920, 4785, 510, 240, 49);
  Place(txtThreshD, 2475, 4748, 810, 315, 11);
  Place(Label3, 255, 5175, 495, 240, 50);
  Place(txtThreshS, 795, 5145, 810, 315, 12);
}

// Completes the part of the record that is specific to six classes.
void frmSlope6::FillSlopeRecord(TPIRequest& record, const std::vector<std::string>& names,
                                const std::vector<double>& thresholds) {
  // The cast is unchecked: record must really be a Slope6Request.
  auto& request = static_cast<Slope6Request&>(record);
  // Copies into the existing elements without adding any, so names must not be longer than
  // ClassNames.
  std::copy(names.begin(), names.end(), request.ClassNames.begin());
  // Indices 0 to 4 stand for A, B, C, D and S; at() throws if a threshold is absent.
  request.SplitA = thresholds.at(0);
  request.SplitB = thresholds.at(1);
  request.SplitC = thresholds.at(2);
  request.SplitD = thresholds.at(3);
  request.SplitS = thresholds.at(4);
  // Comes last because it reads the names and splits just stored in the request.
  request.ClassificationScheme = BuildSlope6Scheme(request.ClassNames, request.SplitA, request.SplitB, request.SplitC,
                                                   request.SplitD, request.SplitS);
}

}  // namespace quarnel
