// The 6-class dialog's OK through the test driver: every refusal in the
// order the checks run, with its exact text, its focus and the settings
// written before it; the request it stores; the neighbourhood it builds;
// the legend, instructions and scheme for one worked example.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/analysis/Neighborhood.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Registry.h"
#include "tests/tools/slope_position/SlopeDialogSession.h"

namespace quarnel {
namespace {

// Tests the six-class dialog by scripting its controls and comparing messages, focus, stored
// settings and the finished request. A Show block works on the open dialog; a refused OK leaves it
// open, so one block can walk through a whole chain of refusals, with extension_ showing what was
// stored at each stage. The request is read after Show returns. The fixture adds one duty to the
// shared session: it puts the registry back after each test, since one test changes the program
// version found there.
class frmSlope6Test : public SlopeDialogSession {
 protected:
  // The registry is a single shared instance, so a version number left behind by a test that
  // stopped halfway would reach the tests after it. Reseeding here covers that case, and it comes
  // before the base class clears away its own state.
  void TearDown() override {
    os::Registry::Instance().Reseed();
    SlopeDialogSession::TearDown();
  }
};

// Builds the text for a threshold that is not a number. The heading and the letter are separate
// because the dialog does not write them alike in every case: for C the heading has a small "c"
// and the sentence a capital.
std::string Threshold(const char* heading, char letter) {
  return std::string("Invalid Threshold ") + heading + ":" + kCrLf + kCrLf +
         "Please enter a numeric value for Threshold '" + letter + "'...";
}

// Builds the text for two neighbouring thresholds in the wrong order. The first argument is the
// one that should be greater, so Order('B', 'A') asks for B above A.
std::string Order(char upper, char lower) {
  return std::string("Invalid Threshold Values:") + kCrLf + kCrLf + " Threshold '" + upper +
         "' should be greater than threshold '" + lower + "'...";
}

TEST_F(frmSlope6Test, OkRefusesInOrderWithItsTextsAndKeepsWhatWasWrittenBefore) {
  // The two geodatabases differ in the case of their extension, so that both spellings have to be
  // recognised as geodatabases further down.
  host::FileGeodatabaseWorkspaceFactory().Create(dir_.path(), "out.gdb", nullptr, 0);
  host::FileGeodatabaseWorkspaceFactory().Create(dir_.path(), "Results.GDB", nullptr, 0);
  fixtures::RasterSpec spec;
  spec.width = spec.height = 2;
  fixtures::WriteFloatTiff(dir_ / "taken.tif", spec, {1, 2, 3, 4});
  Show<frmSlope6>([&](frmSlope6& d, forms::Actions& a) {
    a.Pick(d.cbxTPIOption, "Standardized Elevation");
    a.Pick(d.cbxFormat, "TIFF File");
    // The bad radius stays in place during all the output checks below. Each of their messages
    // therefore also proves that the output is looked at before the sizes.
    a.SetText(d.txtNbr1, "x");

    // R1 to R3: nothing is written.
    a.SetText(d.txtOutput, dir_ / "missing/s6");
    // The message names the folder and not the raster. In the expected text "/" binds tighter than
    // "+", so the path is joined first and then added to the string.
    ExpectRefusal(d, a, "Failed to Create Raster:",
                  std::string("Unable to create Raster:") + kCrLf + dir_ / "missing" + " is not a valid workspace...",
                  "txtOutput");
    // The version is changed while the dialog is open, so OK has to read it at the time of the
    // press and not when the dialog is loaded.
    os::Registry::Instance().SetString("HKEY_LOCAL_MACHINE", "Software\\ESRI\\ArcGIS", "RealVersion", "9.1");
    a.SetText(d.txtOutput, dir_ / "out.gdb/s6");
    ExpectRefusal(d, a, "Invalid Workspace Specified:",
                  std::string("Problem:") + kCrLf +
                      "You have selected a File Geodatabase workspace, but your version of ArcGIS "
                      "does not " +
                      kCrLf + "support file geodatabases.",
                  "txtOutput");
    // Without the usual version the next loop would run into the version refusal again and never
    // reach the check of format against workspace.
    os::Registry::Instance().Reseed();
    for (const char* gdb : {"out.gdb/s6", "Results.GDB/s6"}) {
      a.SetText(d.txtOutput, dir_ / gdb);
      ExpectRefusal(d, a, "Incorrect Workspace Specified:",
                    std::string("Problem:") + kCrLf + kCrLf +
                        "You have selected to save your inverted raster as a TIFF File, " + kCrLf +
                        "but you have specified a File Geodatabase workspace to save the raster." + kCrLf + kCrLf +
                        "File geodatabases can only store File Geodatabase rasters.  Either change " + kCrLf +
                        "your format to 'File Geodatabase Raster', or select a different workspace.",
                    "txtOutput");
    }
    // Lossy JPEG would change the classes: refused with the output path.
    a.SetText(d.txtOutput, dir_ / "s6");
    // The output is now in an ordinary folder, so the workspace checks pass and only the format is
    // left to refuse. This is the one refusal in the test that puts the focus on the format list.
    a.Pick(d.cbxFormat, "JPEG File");
    ExpectRefusal(d, a, "Invalid Output Format:",
                  std::string("JPEG File compresses with losses: it would change the class values of this raster.") +
                      kCrLf + kCrLf + "Please choose ESRI GRID, Imagine Image, TIFF File or JPEG 2000 File.",
                  "cbxFormat");
    // TIFF has to be chosen again, otherwise the JPEG refusal would hide the checks that follow.
    a.Pick(d.cbxFormat, "TIFF File");
    // "Standardized Elevation" is position 1, so 0 confirms that none of the refusals so far
    // stored the TPI type.
    EXPECT_EQ(extension_->TPIType(), 0);

    // R4 to R12: the TPI type is written, the sizes are not.
    a.SetText(d.txtOutput, dir_ / "taken.tif");
    // One refusal over the neighbourhood sizes: the shape to pick, the texts for its boxes from
    // the first on, and the message and focus to expect.
    struct SizeCase {
      const char* shape;
      std::vector<const char*> boxes;
      const char* caption;
      const char* text;
      const char* focus;
    };
    // A lone "-", a lone "." and "2,5" with a comma all count as not numeric. An outer radius
    // equal to the inner one, 5 and 5, is refused like a smaller one. Wedge angles have a wording
    // of their own, which asks for a number but not for a positive one.
    const SizeCase sizes[] = {
        {"Circle", {"x"}, "Invalid Radius:", "Circle Radius must be a positive number!", "txtNbr1"},
        {"Rectangle", {"x", "2"}, "Invalid Width:", "Rectangle Width must be a positive number!", "txtNbr1"},
        {"Rectangle", {"2", "-"}, "Invalid Height:", "Rectangle Height must be a positive number!", "txtNbr2"},
        {"Annulus", {".", "2"}, "Invalid Inner Radius:", "Inner Radius must be a positive number!", "txtNbr1"},
        {"Annulus", {"2", "2,5"}, "Invalid Outer Radius:", "Outer Radius must be a positive number!", "txtNbr2"},
        {"Annulus", {"5", "5"}, "Invalid Radius Values:", "Outer Radius must be larger than Inner Radius!", "txtNbr2"},
        {"Annulus", {"3", "-2"}, "Invalid Radius Values:", "Outer Radius must be larger than Inner Radius!", "txtNbr2"},
        {"Wedge", {"x", "1", "1"}, "Invalid Start Angle:", "Start Angle must be a number!", "txtNbr1"},
        {"Wedge", {"1", "x", "1"}, "Invalid End Angle:", "End Angle must be a number!", "txtNbr2"},
        {"Wedge", {"1", "1", "x"}, "Invalid Wedge Radius:", "Wedge Radius must be a positive number!", "txtNbr3"},
    };
    for (const auto& c : sizes) {
      a.Pick(d.cbxNbrHoodType, c.shape);
      const char* names[] = {"txtNbr1", "txtNbr2", "txtNbr3"};
      // A row types only as many boxes as it lists, and the rest keep their earlier text. Each row
      // therefore lists every box its shape checks up to the expected fault.
      for (size_t i = 0; i < c.boxes.size(); ++i) a.SetText(forms::Actions::Find(d, names[i]), c.boxes[i]);
      ExpectRefusal(d, a, c.caption, c.text, c.focus);
      EXPECT_EQ(extension_->TPIType(), 1);
      // Several rows have a valid first size, such as 5 or 3, and still leave 0 here: the sizes
      // are stored together once all have passed. The shape below likewise stays 0, although a
      // shape other than Circle is picked in most rows.
      EXPECT_EQ(extension_->TPINbrhoodParam1(), 0);
      EXPECT_EQ(extension_->TPIShape(), 0);
    }

    // R13 to R20: also the sizes, the shape, the units and the NoData
    // option; not yet the names and thresholds.
    a.Pick(d.cbxNbrHoodType, "Rectangle");
    // With 3 by 4 the size checks pass, and each choice made here differs from the initial
    // setting, so the checks in the loop can tell a stored value from an untouched one.
    a.SetText(d.txtNbr1, "3");
    a.SetText(d.txtNbr2, "4");
    a.Pick(d.cbxSizeUnits, "DEM Horizontal Units");
    a.Check(d.chkNull, true);
    // The five texts are in the order A, B, C, D, S, which has to match the array of boxes below.
    struct ThresholdCase {
      std::vector<const char*> abcds;
      std::string text;
      const char* focus;
    };
    // In the first four rows all boxes after the faulty one are bad too, so the message shows
    // which is tested first. An empty box counts as not numeric. In the order rows each pair is
    // tested from the bottom up, and equal neighbours are refused: 1 and 1 for A and B, 3 and 3
    // for C and D.
    const ThresholdCase thresholds[] = {
        {{"-", "x", "x", "x", "x"}, Threshold("A", 'A'), "txtThreshA"},
        {{"1", "", "x", "x", "x"}, Threshold("B", 'B'), "txtThreshB"},
        {{"1", "2", "x", "x", "x"}, Threshold("c", 'C'), "txtThreshC"},
        {{"1", "2", "3", "x", "x"}, Threshold("D", 'D'), "txtThreshD"},
        // S is tested before the order of A to D.
        {{"4", "3", "2", "1", "x"},
         std::string("Invalid Slope Threshold:") + kCrLf + kCrLf +
             "Please enter a numeric value for Slope Threshold 'S'...",
         "txtThreshS"},
        {{"1", "1", "3", "4", "5"}, Order('B', 'A'), "txtThreshB"},
        {{"1", "2", "1.5", "4", "5"}, Order('C', 'B'), "txtThreshC"},
        {{"1", "2", "3", "3", "5"}, Order('D', 'C'), "txtThreshD"},
    };
    forms::TextBox* boxes[] = {&d.txtThreshA, &d.txtThreshB, &d.txtThreshC, &d.txtThreshD, &d.txtThreshS};
    for (const auto& c : thresholds) {
      // All five boxes are typed in each round, so no row depends on what the one before it left.
      for (size_t i = 0; i < 5; ++i) a.SetText(*boxes[i], c.abcds[i]);
      ExpectRefusal(d, a, "Invalid Threshold:", c.text, c.focus);
      EXPECT_EQ(extension_->TPINbrhoodParam1(), 3);
      EXPECT_EQ(extension_->TPINbrhoodParam2(), 4);
      EXPECT_EQ(extension_->TPIShape(), 1);
      EXPECT_EQ(extension_->TPISizeUnits(), 1);
      EXPECT_TRUE(extension_->ExcludeIfAnyNull());
      // A holds a valid number in all rows but the first, yet its setting stays 0, because the
      // thresholds are stored only after the last order check.
      EXPECT_EQ(extension_->Slope6SplitA(), 0);
    }

    // R21 answered No: the names and the five thresholds are written, the
    // output settings not.
    for (size_t i = 0; i < 5; ++i) a.SetText(*boxes[i], std::vector<const char*>{"-1", "-0.5", "0.5", "1", "200"}[i]);
    // Sizes and thresholds now pass, so OK reaches the raster that has been named in the output
    // box since the size cases.
    ExpectRefusal(d, a, "File Exists:",
                  std::string("File 'taken' Already exists!") + kCrLf +
                      "Would you like this tool to attempt to delete the existing file?",
                  "txtOutput", forms::vbNo);
    EXPECT_EQ(extension_->Slope6SplitD(), 1);
    EXPECT_EQ(extension_->Slope6SplitS(), 200);
    EXPECT_EQ(extension_->Slope6Name6(), "Ridges");
    // TIFF is position 2, so 0 here and the empty folder below show that No leaves the output
    // settings untouched.
    EXPECT_EQ(extension_->OutputFormat(), 0);
    EXPECT_EQ(extension_->DirectoryPath(), "");

    // Yes: the raster goes, the dialog says so and stays; the next OK passes.
    driver_->ExpectMessageBox(forms::vbYes, "File Exists:");
    ExpectRefusal(d, a, "Quarnel", "File Deleted...", "txtOutput");
    // This has to be checked before the next OK, while the dialog is still open, to tie the
    // removal to the answer Yes.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "taken.tif"));
    // Nothing is retyped: the same entries pass now because the file is no longer there.
    a.Press(d.cmdOK);
  });
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_TRUE(ErrorReports().empty());
  ASSERT_TRUE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->OutputFormat(), 2);
  EXPECT_EQ(extension_->DirectoryPath(), dir_.path());
  ASSERT_TRUE(extension_->frmSlope6Return());
  // The name in the request has lost the ".tif" that was typed in the output box.
  EXPECT_EQ(extension_->frmSlope6Return()->OutputName, "taken");
}

// A file the user may not delete: the dialog says so and stays open.
TEST_F(frmSlope6Test, AnOutputThatCannotBeDeletedIsRefused) {
  // The test relies on file permissions, which do not hold root back; the deletion would succeed
  // and the expected message would not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root may delete any file";
  fixtures::RasterSpec spec;
  spec.width = spec.height = 2;
  fixtures::WriteFloatTiff(dir_ / "kept.tif", spec, {1, 2, 3, 4});
  ASSERT_EQ(::chmod((dir_ / "kept.tif").c_str(), 0444), 0);
  // On POSIX systems removing a file needs write permission on its folder, so it is this mode,
  // more than the read-only file, that makes the deletion fail. The folder gets its write
  // permission back after the dialog is closed, so that its contents can be removed again.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  Show<frmSlope6>([&](frmSlope6& d, forms::Actions& a) {
    a.Pick(d.cbxFormat, "TIFF File");
    a.SetText(d.txtNbr1, "2");
    // The sizes and thresholds have to be valid, or OK would stop before it looks at the existing
    // file.
    a.SetText(d.txtThreshB, "1");
    a.SetText(d.txtThreshC, "2");
    a.SetText(d.txtThreshD, "3");
    a.SetText(d.txtOutput, dir_ / "kept");
    driver_->ExpectMessageBox(forms::vbYes, "File Exists:");
    // As with a successful deletion, the scripted Yes answers the first box and this is the second
    // one. The raster is named as typed, without the extension.
    ExpectRefusal(d, a, "Quarnel",
                  std::string("Unable to delete 'kept'...") + kCrLf +
                      "Please delete this file manually before attempting to create a new raster with this name.",
                  "txtOutput");
    // The refusal leaves the dialog open, so it is closed without an accepted OK to let Show
    // return.
    a.Close(d);
  });
  ::chmod(dir_.path().c_str(), 0755);
  // Refusing must leave the raster in place, not just report that it could not be removed.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "kept.tif"));
}

// Accepting with the worked example: A = -1, B = -0.5, C = 0.5, D = 1,
// S = 6 and class 1 renamed "Canyons". The legend, the instructions and the
// request's scheme are compared whole.
TEST_F(frmSlope6Test, TheWorkedExampleGivesItsLegendInstructionsSchemeAndRequest) {
  // The layer is selected before the dialog opens, because the dialog takes its first choice in
  // the list from that selection.
  SelectLayer("img3");
  Show<frmSlope6>([&](frmSlope6& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxLayers.ListIndex(), 3);  // the last band of the selected layer
    // Another band is picked so that the request has to follow the list and not the selected
    // layer.
    a.Pick(d.cbxLayers, "img3 [Band 2]");
    a.Pick(d.cbxTPIOption, "Standardized TPI");
    a.Pick(d.cbxFormat, "TIFF File");
    a.SetText(d.txtNbr1, "4");
    // The name has two dots and an extension that does not fit the chosen format, so both the
    // cutting of the name and the choice of the extension can be seen in the request.
    a.SetText(d.txtOutput, dir_ / "a.b.img");
    // The handler must be in place before cmdReset is pressed, since the names dialog is shown
    // during that press.
    driver_->OnModal("frmClassNames6", [](forms::Form& f, forms::Actions& b) {
      b.SetText(forms::Actions::Find(f, "txt1"), "Canyons");
      b.Press(forms::Actions::Find(f, "cmdYes"));
    });
    a.Press(d.cmdReset);
    a.SetText(d.txtThreshA, "-1");
    a.SetText(d.txtThreshB, "-0.5");
    a.SetText(d.txtThreshC, "0.5");
    a.SetText(d.txtThreshD, "1");
    a.SetText(d.txtThreshS, "6");
    // The colours follow their order of first use in the legend: 1 marks A, 2 marks B, 3 marks C,
    // 4 marks S and 5 marks D. Classes 4 and 5 place some spaces and control words differently
    // from their neighbours, and the comparison is exact, so even a change that looks the same on
    // screen fails here.
    const std::string legend =
        R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset0 MS Sans Serif;}})"
        "\r\n"
        R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;\red255\green0\blue255;\red0\green128\blue0;\red128\green128\blue0;})"
        "\r\n"
        R"(\viewkind4\uc1\pard\b\f0\fs18 Class 1:  Canyons\b0 )"
        "\r\n"
        R"(\par      TPI <= \cf1\b [-1]\cf0\b0  units)"
        "\r\n"
        R"(\par \b )"
        "\r\n"
        R"(\par Class 2:  Lower Slopes\b0 )"
        "\r\n"
        R"(\par      \cf1\b [-1]\cf0\b0  units < TPI <= \cf2\b [-0.5]\cf0\b0  units)"
        "\r\n"
        R"(\par )"
        "\r\n"
        R"(\par \b Class 3:  Gentle Slopes\b0 )"
        "\r\n"
        R"(\par      \cf2\b [-0.5]\cf0\b0  units < TPI <= \cf3\b [0.5]\cf0\b0  units)"
        "\r\n"
        R"(\par      Slope <= \cf4\b [6]\cf0\b0  degrees)"
        "\r\n"
        R"(\par )"
        "\r\n"
        R"(\par \b Class 4:  Steep Slopes\b0 )"
        "\r\n"
        R"(\par      \cf2\b [-0.5]\b0  \cf0 units < TPI <= \cf3\b [0.5]\cf0\b0  units)"
        "\r\n"
        R"(\par      Slope > \cf4\b [6]\cf0\b0  degrees)"
        "\r\n"
        R"(\par \b )"
        "\r\n"
        R"(\par Class 5:  Upper Slopes\b0 )"
        "\r\n"
        R"(\par      \cf3\b [0.5]\cf0\b0  units < TPI <=\cf5  \b [1]\cf0\b0  units)"
        "\r\n"
        R"(\par )"
        "\r\n"
        R"(\par \b Class 6:  Ridges\b0 )"
        "\r\n"
        R"(\par      TPI > \cf5\b [1]\cf0\b0  units\f1\fs17 )"
        "\r\n"
        R"(\par })"
        "\r\n \r\n";
    EXPECT_EQ(d.rtbClasses.TextRTF(), legend);
    // All six names appear, the renamed class 1 included, but no threshold does. The text
    // therefore depends on the names alone.
    EXPECT_EQ(d.txtMessage.Text(),
              "This tool will create a 6-category Slope Classification raster based on the Topographic Position "
              "Index and the Slope of each cell.  Depending on your threshold values, extreme low TPI values will be "
              "classified as \"Canyons\", moderately low TPI values will be classified as \"Lower Slopes\", TPI "
              "values around 0 will be classified as either \"Gentle Slopes\" or \"Steep Slopes\" depending on the "
              "actual slope, moderately high TPI values will be classified as \"Upper Slopes\" and extreme high TPI "
              "values will be classified as \"Ridges\".  You may change the classification names by clicking the "
              "\"Reset Class Names\" button.  This classification scheme is based on an example in Tesselby' "
              "original poster (see manual for reference).");
    a.Press(d.cmdOK);
  });
  EXPECT_EQ(driver_->PendingCount(), 0u);
  auto r = extension_->frmSlope6Return();
  ASSERT_TRUE(r);
  // Band 2 in the list is index 1, as the index counts from 0.
  EXPECT_EQ(r->DEMBand->Index(), 1);
  EXPECT_EQ(r->FormatKey, "TIFF");
  EXPECT_EQ(r->FormatName, "TIFF File");
  // Only the last extension is cut off: "a.b.img" becomes "a.b". The extension in the request
  // comes from the format, so ".img" gives way to ".tif".
  EXPECT_EQ(r->OutputName, "a.b");
  EXPECT_FALSE(r->IsGeodatabase);
  EXPECT_EQ(r->OutputWorkspace->PathName(), dir_.path());
  EXPECT_EQ(r->FileExtension, ".tif");
  EXPECT_EQ(r->LayerText, "img3 [Band 2]");
  EXPECT_EQ(r->TPIType, "Standardized TPI");
  ASSERT_TRUE(r->Neighborhood);
  EXPECT_EQ(r->NeighborhoodDescription, "Neighborhood = Circle [Radius = 4 cells]");
  EXPECT_FALSE(r->ExcludeIfAnyNull);
  EXPECT_EQ(r->ClassNames, (std::array<std::string, 6>{"Canyons", "Lower Slopes", "Gentle Slopes", "Steep Slopes",
                                                       "Upper Slopes", "Ridges"}));
  EXPECT_EQ(r->SplitA, -1);
  EXPECT_EQ(r->SplitB, -0.5);
  EXPECT_EQ(r->SplitC, 0.5);
  EXPECT_EQ(r->SplitD, 1);
  EXPECT_EQ(r->SplitS, 6);
  const std::string five(5, ' '), thirteen(13, ' ');
  // Same content as the legend without its formatting. Classes 3 and 4 share one TPI range, -0.5
  // to 0.5, and differ only in the slope line; the other classes have no slope line.
  EXPECT_EQ(r->ClassificationScheme,
            five + "Class 1:  Canyons\r\n" + thirteen + "TPI <= [-1] units\r\n" + five + "Class 2:  Lower Slopes\r\n" +
                thirteen + "[-1] units < TPI <= [-0.5] units\r\n" + five + "Class 3:  Gentle Slopes\r\n" + thirteen +
                "[-0.5] units < TPI <= [0.5] units\r\n" + thirteen + "Slope <= [6] degrees\r\n" + five +
                "Class 4:  Steep Slopes\r\n" + thirteen + "[-0.5] units < TPI <= [0.5] units\r\n" + thirteen +
                "Slope > [6] degrees\r\n" + five + "Class 5:  Upper Slopes\r\n" + thirteen +
                "[0.5] units < TPI <= [1] units\r\n" + five + "Class 6:  Ridges\r\n" + thirteen +
                "TPI > [1] units\r\n");
  EXPECT_EQ(extension_->Slope6Name1(), "Canyons");
  // The position in the list is remembered, while the request holds the text: "Standardized TPI"
  // is 2.
  EXPECT_EQ(extension_->TPIType(), 2);
  EXPECT_EQ(extension_->DirectoryPath(), dir_.path());
}

// Sizes in cells become map units through the layer's mean cell size (with
// a margin of one in ten thousand); sizes in map units only lose their sign.
// The description and the remembered sizes keep the numbers as typed.
TEST_F(frmSlope6Test, NeighbourhoodsInMapUnitsFromTheSizesTyped) {
  // The layer, shape, units and box texts go in; the parameters, the description and the first
  // remembered size come out.
  struct Case {
    const char* layer;
    const char* shape;
    const char* units;
    std::vector<const char*> boxes;
    std::vector<double> params;
    std::string description;
    double remembered1;
  };
  // In cells, a radius is multiplied by cell size and margin: 3 cells of 30 give 3 * 30 * 1.0001 =
  // 90.009. For an annulus the inner radius shrinks instead: 2 * 10 * 0.9999 = 19.998. In map
  // units 2 and -5 pass as an annulus, because the outer radius is compared without its sign. A
  // wedge is typed as start angle, end angle, radius, but its parameters and description begin
  // with the radius, and only the radius is scaled: 2 * 10 * 1.0001 = 20.002.
  const Case cases[] = {
      {"dem", "Circle", "Cells", {"3"}, {90.009}, "Neighborhood = Circle [Radius = 3 cells]", 3},
      {"img3 [Band 1]", "Circle", "Cells", {"1"}, {15.0015}, "Neighborhood = Circle [Radius = 1 cells]", 1},
      {"fine",
       "Annulus",
       "Cells",
       {"2", "5"},
       {19.998, 50.005},
       "Neighborhood = Annulus [Inner Radius = 2 cells, Outer Radius = 5 cells]",
       2},
      {"fine",
       "Annulus",
       "DEM Horizontal Units",
       {"2", "-5"},
       {2, 5},
       "Neighborhood = Annulus [Inner Radius = 2 DEM Horizontal units, Outer Radius = -5 DEM Horizontal units]",
       2},
      {"dem",
       "Circle",
       "DEM Horizontal Units",
       {"-250"},
       {250},
       "Neighborhood = Circle [Radius = -250 DEM Horizontal units]",
       -250},
      {"dem",
       "Rectangle",
       "DEM Horizontal Units",
       {"30", "60"},
       {30, 60},
       "Neighborhood = Rectangle [Width = 30 DEM Horizontal units, Height = 60 DEM Horizontal units]",
       30},
      {"fine",
       "Wedge",
       "Cells",
       {"-45", "400", "2"},
       {20.002, 45, 400},
       "Neighborhood = Wedge [Radius = 2 cells, Start Angle = -45\u00B0, End Angle = 400\u00B0]",
       -45},
  };
  // Numbers the outputs n0, n1 and so on, so that each run has a path of its own.
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Each case opens a new dialog, but extension_ keeps the settings of the last one. Layer,
    // shape and units are therefore picked every time and not left to what was remembered.
    Show<frmSlope6>([&](frmSlope6& d, forms::Actions& a) {
      a.Pick(d.cbxLayers, c.layer);
      a.Pick(d.cbxNbrHoodType, c.shape);
      a.Pick(d.cbxSizeUnits, c.units);
      const char* names[] = {"txtNbr1", "txtNbr2", "txtNbr3"};
      for (size_t i = 0; i < c.boxes.size(); ++i) a.SetText(forms::Actions::Find(d, names[i]), c.boxes[i]);
      // A and S stay as the dialog opens; B, C and D are typed so that the thresholds rise and OK
      // is not refused.
      a.SetText(d.txtThreshB, "1");
      a.SetText(d.txtThreshC, "2");
      a.SetText(d.txtThreshD, "3");
      a.SetText(d.txtOutput, dir_ / ("n" + std::to_string(run++)));
      a.Press(d.cmdOK);
    });
    auto r = extension_->frmSlope6Return();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->NeighborhoodDescription, c.description);
    // The count is asserted first, since the loop below indexes the parameters by the expected
    // list.
    ASSERT_EQ(r->Neighborhood->Params().size(), c.params.size());
    for (size_t i = 0; i < c.params.size(); ++i) EXPECT_NEAR(r->Neighborhood->Params()[i], c.params[i], 1e-9) << i;
    // The first box is remembered as typed, sign included. For the wedge that is the start angle
    // of -45 and not the radius.
    EXPECT_EQ(extension_->TPINbrhoodParam1(), c.remembered1);
  }
}

}  // namespace
}  // namespace quarnel
