// The 4-class dialog's OK through the test driver: its refusals in order
// with their texts and focus and the settings written before each, the
// 20-element request with its neighbourhood, and the legend, instructions
// and scheme of one worked example.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/TextHelpers.h"
#include "platform/forms/MessageBox.h"
#include "platform/host/analysis/Neighborhood.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/tools/slope_position/SlopeDialogSession.h"

namespace quarnel {
namespace {

using frmSlope4Test = SlopeDialogSession;

// Drives the four-class dialog with scripted picks and typing, then reads what its OK leaves in
// extension_. The steps in a Show block act on the open dialog: a refused OK gives a message box
// and leaves it open for the next step, an accepted one stores a request that is read after Show.
// The settings in extension_ outlast each press, so checking them between two refusals shows how
// far OK got. Because a setting stays once written, the refusal steps depend on the order they
// stand in.
TEST_F(frmSlope4Test, OkRefusesInOrderWithItsTextsAndKeepsWhatWasWrittenBefore) {
  host::FileGeodatabaseWorkspaceFactory().Create(dir_.path(), "Store.GDB", nullptr, 0);
  fixtures::RasterSpec spec;
  spec.width = spec.height = 2;
  fixtures::WriteFloatTiff(dir_ / "taken.img", spec, {1, 2, 3, 4});
  Show<frmSlope4>([&](frmSlope4& d, forms::Actions& a) {
    a.Pick(d.cbxFormat, "Imagine Image");
    a.Pick(d.cbxTPIOption, "Standardized TPI");
    a.SetText(d.txtNbr1, "x");
    // A geodatabase folder in capitals is refused before any other check.
    a.SetText(d.txtOutput, dir_ / "Store.GDB/s4");
    // The bad radius "x" is already in txtNbr1, so getting this message rather than the radius one
    // proves that the workspace is checked first.
    ExpectRefusal(d, a, "Incorrect Workspace Specified:",
                  std::string("Problem:") + kCrLf + kCrLf +
                      "You have selected to save your inverted raster as a Imagine Image, " + kCrLf +
                      "but you have specified a File Geodatabase workspace to save the raster." + kCrLf + kCrLf +
                      "File geodatabases can only store File Geodatabase rasters.  Either change " + kCrLf +
                      "your format to 'File Geodatabase Raster', or select a different workspace.",
                  "txtOutput");
    // The list stands on "Standardized TPI", position 2, so 0 here means that OK stopped before it
    // wrote the TPI type.
    EXPECT_EQ(extension_->TPIType(), 0);

    // This names the raster taken.img without its extension. It stays in the box for the whole
    // loop, so each case also shows that the size and threshold checks come before the question
    // about the existing file.
    a.SetText(d.txtOutput, dir_ / "taken");
    // One press of OK: what to type first, then the caption, text and focus to expect.
    // sizesWritten tells whether the refusal comes after the sizes have been stored.
    struct Case {
      const char* shape;
      std::vector<const char*> boxes;  // txtNbr1 to txtNbr3
      std::vector<const char*> abs;    // txtThreshA, txtThreshB, txtThreshS
      const char* caption;
      std::string text;
      const char* focus;
      bool sizesWritten;
    };
    // The rows follow the order of the checks, and those with sizesWritten false must stay in
    // front, because a stored size is not taken back. The first row leaves 0, 0, 0 in the
    // threshold boxes, which would itself be refused since B is not above A, so the size rows
    // prove that sizes go first. The row 2, 1, "-" has both a wrong order and a bad S and gets the
    // message for S: order is tested last. Equal values, 1 and 1, are refused like falling ones.
    const Case cases[] = {
        {"Circle",
         {"x"},
         {"0", "0", "0"},
         "Invalid Radius:",
         "Circle Radius must be a positive number!",
         "txtNbr1",
         false},
        {"Rectangle", {"x", "1"}, {}, "Invalid Width:", "Rectangle Width must be a positive number!", "txtNbr1", false},
        {"Rectangle",
         {"1", "x"},
         {},
         "Invalid Height:",
         "Rectangle Height must be a positive number!",
         "txtNbr2",
         false},
        {"Annulus",
         {"x", "1"},
         {},
         "Invalid Inner Radius:",
         "Inner Radius must be a positive number!",
         "txtNbr1",
         false},
        {"Annulus",
         {"1", "x"},
         {},
         "Invalid Outer Radius:",
         "Outer Radius must be a positive number!",
         "txtNbr2",
         false},
        {"Annulus",
         {"5", "-5"},
         {},
         "Invalid Radius Values:",
         "Outer Radius must be larger than Inner Radius!",
         "txtNbr2",
         false},
        {"Wedge", {"x", "1", "1"}, {}, "Invalid Start Angle:", "Start Angle must be a number!", "txtNbr1", false},
        {"Wedge", {"1", "x", "1"}, {}, "Invalid End Angle:", "End Angle must be a number!", "txtNbr2", false},
        {"Wedge",
         {"1", "1", "x"},
         {},
         "Invalid Wedge Radius:",
         "Wedge Radius must be a positive number!",
         "txtNbr3",
         false},
        {"Circle",
         {"2"},
         {"x", "x", "x"},
         "Invalid Threshold:",
         std::string("Invalid Threshold A:") + kCrLf + kCrLf + "Please enter a numeric value for Threshold 'A'...",
         "txtThreshA",
         true},
        {"Circle",
         {"2"},
         {"1", ".", "x"},
         "Invalid Threshold:",
         std::string("Invalid Threshold B:") + kCrLf + kCrLf + "Please enter a numeric value for Threshold 'B'...",
         "txtThreshB",
         true},
        {"Circle",
         {"2"},
         {"2", "1", "-"},
         "Invalid Threshold:",
         std::string("Invalid Slope Threshold:") + kCrLf + kCrLf +
             "Please enter a numeric value for Slope Threshold 'S'...",
         "txtThreshS",
         true},
        {"Circle",
         {"2"},
         {"1", "1", "5"},
         "Invalid Threshold:",
         std::string("Invalid Threshold Values:") + kCrLf + kCrLf +
             " Threshold 'B' should be greater than threshold 'A'...",
         "txtThreshB",
         true},
        {"Circle",
         {"2"},
         {"2", "1", "5"},
         "Invalid Threshold:",
         std::string("Invalid Threshold Values:") + kCrLf + kCrLf +
             " Threshold 'B' should be greater than threshold 'A'...",
         "txtThreshB",
         true},
    };
    for (const auto& c : cases) {
      a.Pick(d.cbxNbrHoodType, c.shape);
      const char* names[] = {"txtNbr1", "txtNbr2", "txtNbr3"};
      // Only the boxes a row lists are typed into; the others keep their text from the row before.
      // The same goes for the thresholds below, where an empty list leaves all three as they were.
      for (size_t i = 0; i < c.boxes.size(); ++i) a.SetText(forms::Actions::Find(d, names[i]), c.boxes[i]);
      forms::TextBox* thresholds[] = {&d.txtThreshA, &d.txtThreshB, &d.txtThreshS};
      for (size_t i = 0; i < c.abs.size(); ++i) a.SetText(*thresholds[i], c.abs[i]);
      ExpectRefusal(d, a, c.caption, c.text, c.focus);
      // Position 2 is already stored in the first row, so the TPI type is written before the sizes
      // are checked.
      EXPECT_EQ(extension_->TPIType(), 2);
      // The rows that get past the size checks type a radius of 2, which is the value expected
      // here. In the others the setting keeps its initial 0, even where the first box holds a
      // valid 1 or 5.
      EXPECT_EQ(extension_->TPINbrhoodParam1(), c.sizesWritten ? 2 : 0);
      EXPECT_EQ(extension_->TPIShape(), 0);
      // The last two rows type a valid S of 5, yet the setting stays 0: no threshold is stored
      // until all of them have passed, their order included.
      EXPECT_EQ(extension_->Slope4SplitS(), 0);
    }

    // The existing output, answered No: names and thresholds are written,
    // the output settings not. S takes any number.
    a.SetText(d.txtThreshA, "-1");
    // With A at -1 and B at 1 the order holds, and the radius of 2 from the last row still stands,
    // so OK now gets as far as the existing file.
    a.SetText(d.txtThreshB, "1");
    a.SetText(d.txtThreshS, "-5");
    ExpectRefusal(d, a, "File Exists:",
                  std::string("File 'taken' Already exists!") + kCrLf +
                      "Would you like this tool to attempt to delete the existing file?",
                  "txtOutput", forms::vbNo);
    EXPECT_EQ(extension_->Slope4SplitA(), -1);
    EXPECT_EQ(extension_->Slope4SplitS(), -5);
    EXPECT_EQ(extension_->Slope4Name1(), "Canyons");
    // "Imagine Image" is position 1 in the list, so 0 shows that answering No ends OK before the
    // output settings are stored.
    EXPECT_EQ(extension_->OutputFormat(), 0);
    // A name that is not taken lets the same entries pass, this time with the extension typed out.
    a.SetText(d.txtOutput, dir_ / "fresh.img");
    a.Press(d.cmdOK);
  });
  // Nothing scripted for the driver may be left over; a remainder would mean that an expected box
  // or dialog never appeared.
  EXPECT_EQ(driver_->PendingCount(), 0u);
  ASSERT_TRUE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->OutputFormat(), 1);
  EXPECT_EQ(extension_->DirectoryPath(), dir_.path());
}

// A: -1, B: 1, S: 6, class 1 renamed "Canyon Floor [A]": the legend, the
// instructions and the scheme whole, and every member of the request.
TEST_F(frmSlope4Test, TheWorkedExampleGivesItsLegendInstructionsSchemeAndRequest) {
  // No format and no units are picked here, so the request also shows what the dialog opens with:
  // ESRI GRID and cells.
  Show<frmSlope4>([&](frmSlope4& d, forms::Actions& a) {
    a.Pick(d.cbxLayers, "fine");
    a.Pick(d.cbxNbrHoodType, "Annulus");
    // The minus sign is kept in the description and in the remembered setting, but not in the
    // neighbourhood that is built from it.
    a.SetText(d.txtNbr1, "-2");
    a.SetText(d.txtNbr2, "5");
    a.Check(d.chkNull, true);
    a.SetText(d.txtOutput, dir_ / "classes4");
    // The handler has to be registered before cmdReset is pressed, because the names dialog opens
    // and closes within that press.
    driver_->OnModal("frmClassNames4", [](forms::Form& f, forms::Actions& b) {
      // The new name contains "[A]", the same mark that stands for threshold A in the legend. The
      // expectations below show where it is filled in and where it stays as typed.
      b.SetText(forms::Actions::Find(f, "txt1"), "Canyon Floor [A]");
      b.Press(forms::Actions::Find(f, "cmdYes"));
    });
    a.Press(d.cmdReset);
    // The thresholds are typed after the renaming, and the legend is read without pressing OK, so
    // it has to follow each edit by itself.
    a.SetText(d.txtThreshA, "-1");
    a.SetText(d.txtThreshB, "1");
    a.SetText(d.txtThreshS, "6");
    // The text is compared byte for byte, control words, spaces and the ending after the last
    // brace included. Colour 1, red, marks A, colour 2, blue, marks B and colour 3, green, marks
    // S. The name's "[A]" has become "[-1]" in the heading of class 1.
    const std::string legend =
        R"({\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset0 MS Sans Serif;}})"
        "\r\n"
        R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;\red0\green128\blue0;})"
        "\r\n"
        R"(\viewkind4\uc1\pard\b\f0\fs18 Class 1:  Canyon Floor [-1]\b0 )"
        "\r\n"
        R"(\par      TPI <= \cf1\b [-1]\cf0\b0  units)"
        "\r\n"
        R"(\par )"
        "\r\n"
        R"(\par \b Class 2:  Gentle Slopes\b0 )"
        "\r\n"
        R"(\par      \cf1\b [-1]\cf0\b0  units < TPI <= \cf2\b [1]\cf0\b0  units)"
        "\r\n"
        R"(\par      Slope <= \cf3\b [6]\cf0\b0  degrees)"
        "\r\n"
        R"(\par )"
        "\r\n"
        R"(\par \b Class 3:  Steep Slopes\b0 )"
        "\r\n"
        R"(\par      \cf1\b [-1]\cf0\b0  units < TPI <= \cf2\b [1]\cf0\b0  units)"
        "\r\n"
        R"(\par      Slope > \cf3\b [6]\cf0\b0  degrees)"
        "\r\n"
        R"(\par )"
        "\r\n"
        R"(\par \b Class 4:  Ridges\b0 )"
        "\r\n"
        R"(\par \pard      TPI > \cf2\b [1]\cf0\b0  units\f1\fs17 )"
        "\r\n"
        R"(\par })"
        "\r\n \r\n";
    EXPECT_EQ(d.rtbClasses.TextRTF(), legend);
    // The instructions quote the class names but fill in no thresholds, so "[A]" is still there.
    EXPECT_EQ(d.txtMessage.Text(),
              "This tool will create a 4-category Slope Classification raster based on the Topographic Position "
              "Index and the Slope of each cell.  Depending on your threshold values, low TPI values will be "
              "classified as \"Canyon Floor [A]\", TPI values around 0 will be classified as either \"Gentle Slopes\" "
              "or \"Steep Slopes\" depending on the actual slope, and high TPI values will be classified as "
              "\"Ridges\".  You may change the classification names by clicking the \"Reset Class Names\" button.");
    a.Press(d.cmdOK);
  });
  EXPECT_EQ(driver_->PendingCount(), 0u);
  auto r = extension_->frmSlope4Return();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->FormatKey, "GRID");
  EXPECT_EQ(r->FormatName, "ESRI GRID");
  EXPECT_EQ(r->OutputName, "classes4");
  EXPECT_FALSE(r->IsGeodatabase);
  EXPECT_EQ(r->OutputWorkspace->PathName(), dir_.path());
  // A grid gets no file extension, so the empty text is the expected value for this format.
  EXPECT_EQ(r->FileExtension, "");
  EXPECT_EQ(r->LayerText, "fine");
  EXPECT_EQ(r->TPIType, "TPI");
  EXPECT_EQ(r->NeighborhoodDescription, "Neighborhood = Annulus [Inner Radius = -2 cells, Outer Radius = 5 cells]");
  ASSERT_EQ(r->Neighborhood->Params().size(), 2u);
  // The layer's cell size is 10, so 2 cells become 20 and are then reduced to 19.998, while the
  // outer 5 cells become 50 and grow to 50.005. The margin widens the ring at both edges, which
  // puts distances of exactly 20 and 50 inside it.
  EXPECT_NEAR(r->Neighborhood->Params()[0], 2 * 10 * 0.9999, 1e-9);
  EXPECT_NEAR(r->Neighborhood->Params()[1], 5 * 10 * 1.0001, 1e-9);
  EXPECT_TRUE(r->ExcludeIfAnyNull);
  // The request keeps the name as typed, with "[A]" unfilled, unlike the scheme below.
  EXPECT_EQ(r->ClassNames, (std::array<std::string, 4>{"Canyon Floor [A]", "Gentle Slopes", "Steep Slopes", "Ridges"}));
  EXPECT_EQ(r->SplitA, -1);
  EXPECT_EQ(r->SplitB, 1);
  EXPECT_EQ(r->SplitS, 6);
  const std::string five(5, ' '), thirteen(13, ' ');
  // The scheme is the legend as plain text: headings are indented by five spaces and conditions by
  // thirteen, and each line ends in CR LF, the last one too. The mark in the name is filled in
  // here as well.
  EXPECT_EQ(r->ClassificationScheme, five + "Class 1:  Canyon Floor [-1]\r\n" + thirteen + "TPI <= [-1] units\r\n" +
                                         five + "Class 2:  Gentle Slopes\r\n" + thirteen +
                                         "[-1] units < TPI <= [1] units\r\n" + thirteen + "Slope <= [6] degrees\r\n" +
                                         five + "Class 3:  Steep Slopes\r\n" + thirteen +
                                         "[-1] units < TPI <= [1] units\r\n" + thirteen + "Slope > [6] degrees\r\n" +
                                         five + "Class 4:  Ridges\r\n" + thirteen + "TPI > [1] units\r\n");
  EXPECT_EQ(extension_->TPINbrhoodParam1(), -2);
  EXPECT_TRUE(extension_->ExcludeIfAnyNull());
  EXPECT_EQ(extension_->Slope4Name1(), "Canyon Floor [A]");
}

// The lists decide by what they show: a typed TPI type goes into the request
// as typed, units without a chosen entry count as map units, and the list
// positions are remembered as they are, -1 included.
TEST_F(frmSlope4Test, TypedListTextsReachTheRequestAsTheyStand) {
  // Only B is typed among the thresholds. A and S keep the text the dialog opens with, which must
  // be numeric, with A below 1, for OK to pass.
  Show<frmSlope4>([&](frmSlope4& d, forms::Actions& a) {
    a.SetText(d.txtNbr1, "-3");
    a.SetText(d.txtThreshB, "1");
    // "metres" is not an entry of the list, so no position is chosen. The radius must then not be
    // multiplied by a cell size.
    a.SetText(d.cbxSizeUnits, "metres");
    a.SetText(d.cbxTPIOption, "My TPI");
    a.SetText(d.txtOutput, dir_ / "typed");
    a.Press(d.cmdOK);
  });
  auto r = extension_->frmSlope4Return();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->TPIType, "My TPI");
  EXPECT_EQ(r->NeighborhoodDescription, "Neighborhood = Circle [Radius = -3 DEM Horizontal units]");
  ASSERT_EQ(r->Neighborhood->Params().size(), 1u);
  // The comparison is exact: in map units -3 becomes 3, with neither the cell size nor the margin
  // applied.
  EXPECT_EQ(r->Neighborhood->Params()[0], 3);
  // -1 is the list position when the text matches no entry. It is stored as it is and not replaced
  // by 0, which would name the first entry.
  EXPECT_EQ(extension_->TPIType(), -1);
  EXPECT_EQ(extension_->TPISizeUnits(), -1);
  EXPECT_EQ(extension_->TPINbrhoodParam1(), -3);
}

}  // namespace
}  // namespace quarnel
