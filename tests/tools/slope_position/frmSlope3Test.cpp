// The 3-class dialog through the test driver: what it opens with, its legend
// (names, thresholds, colours, names that hold rich-text characters), the
// threshold boxes, and the OK button's threshold checks in order.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/forms/MessageBox.h"
#include "platform/forms/RichText.h"
#include "platform/host/data/Workspace.h"
#include "tests/tools/slope_position/Slope3DialogFixture.h"

namespace quarnel {
namespace {

// The legend's run that shows exactly `text`; null when none does.
const forms::RichRun* FindRun(const forms::RichDocument& doc, const std::string& text) {
  for (const auto& p : doc.paragraphs)
    for (const auto& r : p.runs)
      if (r.text == text) return &r;
  return nullptr;
}

bool HasText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr int32_t kRed = 255;
constexpr int32_t kBlue = 255 * 65536;

TEST_F(Slope3DialogTest, OpensOnAFreshExtensionWithDefaultNamesZeroThresholdsAndTheirLegend) {
  extension_->SetShouldContinue(true);
  Show([&](frmSlope3& d, forms::Actions& a) {
    EXPECT_EQ(d.Caption(), " 3-Category Slope Position Parameters:");
    EXPECT_EQ(d.lblSelTPIType.Caption(), "-- Select TPI Type to create --");
    EXPECT_EQ(d.txtOutput.Text(), dir_.path() + "/Slope_3");
    EXPECT_EQ(d.txtThreshA.Text(), "0");
    EXPECT_EQ(d.txtThreshB.Text(), "0");
    const std::string legend = d.rtbClasses.Text();
    for (const char* part : {"Class 1:  Canyons", "TPI <= [0] units", "Class 2:  Slopes",
                             "[0] units < TPI <= [0] units", "Class 3:  Ridges", "TPI > [0] units"})
      EXPECT_TRUE(HasText(legend, part)) << part << " in " << legend;
    EXPECT_FALSE(HasText(legend, "Canyon Bottoms"));
    EXPECT_FALSE(HasText(legend, "[A]"));
    // Threshold A is drawn red and bold, B blue and bold.
    const auto doc = d.rtbClasses.Document();
    int red = 0, blue = 0;
    for (const auto& p : doc.paragraphs)
      for (const auto& r : p.runs)
        if (r.text == "[0]") {
          EXPECT_TRUE(r.bold);
          red += r.color == kRed;
          blue += r.color == kBlue;
        }
    EXPECT_EQ(red, 2);
    EXPECT_EQ(blue, 2);
    EXPECT_TRUE(HasText(d.txtMessage.Text(),
                        "classified as \"Canyons\", TPI values around 0 will be classified as "
                        "\"Slopes\", and high TPI values will be classified as \"Ridges\"."));
    EXPECT_FALSE(d.cmdOK.Enabled());  // the radius is empty
    a.Type(d.txtNbr1, "2");
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Close(d);
  });
  EXPECT_EQ(extension_->Slope3Name1(), "Canyons");
  EXPECT_EQ(extension_->Slope3Name2(), "Slopes");
  EXPECT_EQ(extension_->Slope3Name3(), "Ridges");
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmSlope3Return());
}

TEST_F(Slope3DialogTest, LegendShowsRememberedNamesAndThresholdsAndEscapesRichTextCharacters) {
  extension_->SetSlope3Name1("Pit {\\}");
  extension_->SetSlope3Name2("");  // an empty remembered name opens as its default
  extension_->SetSlope3Name3("Crest above [A]");
  extension_->SetSlope3SplitA(-1.25);
  extension_->SetSlope3SplitB(0.5);
  Show([&](frmSlope3& d, forms::Actions& a) {
    EXPECT_EQ(d.txtThreshA.Text(), "-1.25");
    EXPECT_EQ(d.txtThreshB.Text(), "0.5");
    const std::string legend = d.rtbClasses.Text();
    EXPECT_TRUE(HasText(legend, "Class 1:  Pit {\\}")) << legend;
    EXPECT_TRUE(HasText(legend, "Class 2:  Slopes")) << legend;
    // The marker in a name shows the threshold, as in the report's scheme.
    EXPECT_TRUE(HasText(legend, "Class 3:  Crest above [-1.25]")) << legend;
    EXPECT_TRUE(HasText(legend, "TPI > [0.5] units")) << legend;
    // The braces and the backslash did not end the document early: the
    // colours and the last line are still read.
    const auto doc = d.rtbClasses.Document();  // FindRun points into it
    const auto* b = FindRun(doc, "[0.5]");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->color, kBlue);
    EXPECT_TRUE(HasText(d.txtMessage.Text(), "low TPI values will be classified as \"Pit {\\}\""));
    a.Close(d);
  });
  EXPECT_EQ(extension_->Slope3Name2(), "Slopes");
  EXPECT_EQ(extension_->Slope3Name1(), "Pit {\\}");
}

TEST_F(Slope3DialogTest, ThresholdBoxesTakeSignedRealsAndRebuildTheLegendOnlyForNumbers) {
  Show([&](frmSlope3& d, forms::Actions& a) {
    a.SetText(d.txtNbr1, "3");
    a.SetText(d.txtThreshA, "2");
    a.Type(d.txtThreshA, "-");  // the minus sign goes in front, wherever the caret is
    EXPECT_EQ(d.txtThreshA.Text(), "-2");
    EXPECT_TRUE(HasText(d.rtbClasses.Text(), "TPI <= [-2] units"));
    a.Type(d.txtThreshA, "-");
    EXPECT_EQ(d.txtThreshA.Text(), "2");
    d.txtThreshA.SetSelStart(1);   // the caret after the "2"
    a.Type(d.txtThreshA, "x,.5");  // letters and "," are dropped
    EXPECT_EQ(d.txtThreshA.Text(), "2.5");
    EXPECT_TRUE(HasText(d.rtbClasses.Text(), "TPI <= [2.5] units"));

    // B below A is shown without complaint.
    a.SetText(d.txtThreshB, "1");
    EXPECT_TRUE(HasText(d.rtbClasses.Text(), "[2.5] units < TPI <= [1] units"));

    // Emptying a box keeps the last number and leaves OK as it was until
    // another control's event checks again.
    ASSERT_TRUE(d.cmdOK.Enabled());
    a.SetText(d.txtThreshA, "");
    EXPECT_TRUE(HasText(d.rtbClasses.Text(), "TPI <= [2.5] units"));
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Pick(d.cbxSizeUnits, "DEM Horizontal Units");
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Type(d.txtThreshA, "7");
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Check(d.chkNull, true);
    EXPECT_TRUE(d.cmdOK.Enabled());
    EXPECT_TRUE(HasText(d.rtbClasses.Text(), "TPI <= [7] units"));
    a.Press(d.cmdCancel);
  });
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_EQ(extension_->Slope3SplitA(), 0);  // only OK remembers thresholds
}

// A user replaces a threshold by selecting it and typing the new one: the
// minus sign takes the selected digits with it, and OK asks for the numbers
// the boxes show.
TEST_F(Slope3DialogTest, ASignedThresholdTypedOverASelectionReplacesIt) {
  Show([&](frmSlope3& d, forms::Actions& a) {
    a.Pick(d.cbxFormat, "TIFF File");
    a.SetText(d.txtNbr1, "3");
    a.SetText(d.txtOutput, dir_ / "classes.tif");
    struct Case {
      forms::TextBox* box;
      const char* before;
      const char* typed;
      const char* after;
    } cases[] = {{&d.txtThreshA, "0", "-5", "-5"}, {&d.txtThreshB, "-50", "-3", "-3"}, {&d.txtThreshB, "2", "-", "-"}};
    for (const Case& c : cases) {
      a.SetText(*c.box, c.before);
      c.box->SetSelStart(0);
      c.box->SetSelLength(static_cast<int32_t>(std::string(c.before).size()));
      a.Type(*c.box, c.typed);
      EXPECT_EQ(c.box->Text(), c.after) << c.before << " typed over by " << c.typed;
    }
    a.Type(d.txtThreshB, "3");
    EXPECT_TRUE(HasText(d.rtbClasses.Text(), "[-5] units < TPI <= [-3] units"));
    a.Press(d.cmdOK);
  });
  auto r = extension_->frmSlope3Return();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->SplitA, -5);
  EXPECT_EQ(r->SplitB, -3);
}

// The browse button checks OK again when it ends, also after a cancel, so an
// emptied threshold box (whose own change checks nothing) then disables OK.
TEST_F(Slope3DialogTest, ACancelledBrowseStillChecksOk) {
  Show([&](frmSlope3& d, forms::Actions& a) {
    a.SetText(d.txtNbr1, "3");
    a.SetText(d.txtThreshB, "");
    ASSERT_TRUE(d.cmdOK.Enabled());
    const std::string output = d.txtOutput.Text();
    driver_->ExpectBrowse(forms::BrowseAnswer{});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(driver_->PendingCount(), 0u);
    ASSERT_EQ(driver_->BrowseRequests().size(), 1u);
    EXPECT_EQ(driver_->BrowseRequests()[0].startingLocation, dir_.path());  // the output folder
    EXPECT_EQ(d.txtOutput.Text(), output);
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Close(d);
  });
}

TEST_F(Slope3DialogTest, OkChecksThresholdsAfterTheNeighbourhoodAndInOrder) {
  struct Case {
    const char* shape;
    std::vector<const char*> boxes;
    const char* a;
    const char* b;
    const char* caption;  // null: accepted
    const char* text;
    const char* focus;
  };
  const Case cases[] = {
      {"Circle",
       {"2"},
       "1",
       "1",
       "Invalid Threshold:",
       "Invalid Threshold Values:\r\n\r\n Threshold 'B' should be",
       "txtThreshB"},
      {"Circle", {"2"}, "2", "1", "Invalid Threshold:", "Invalid Threshold Values:", "txtThreshB"},
      {"Circle",
       {"2"},
       "-",
       "1",
       "Invalid Threshold:",
       "Invalid Threshold A:\r\n\r\nPlease enter a numeric value for Threshold 'A'...",
       "txtThreshA"},
      {"Circle", {"2"}, "", "1", "Invalid Threshold:", "Invalid Threshold A:", "txtThreshA"},
      {"Circle",
       {"2"},
       "1",
       "-",
       "Invalid Threshold:",
       "Invalid Threshold B:\r\n\r\nPlease enter a numeric value for Threshold 'B'...",
       "txtThreshB"},
      // The neighbourhood is checked first: only the wedge radius is reported.
      {"Wedge",
       {"10", "80", ","},
       "-",
       "-",
       "Invalid Wedge Radius:",
       "Wedge Radius must be a positive number!",
       "txtNbr3"},
      {"Circle", {"2"}, "-0.5", "-0.25", nullptr, nullptr, nullptr},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + " A=" + c.a + " B=" + c.b);
    extension_->SetSlope3SplitA(0);
    extension_->SetSlope3SplitB(0);
    extension_->SetSlope3Name1("");
    extension_->SetShouldContinue(false);
    extension_->SetTPIShape(0);
    extension_->SetTPINbrhoodParam1(0);
    extension_->SetExcludeIfAnyNull(false);
    Show([&](frmSlope3& d, forms::Actions& a) {
      a.Pick(d.cbxNbrHoodType, c.shape);
      const char* boxes[] = {"txtNbr1", "txtNbr2", "txtNbr3"};
      for (size_t i = 0; i < c.boxes.size(); ++i) a.SetText(forms::Actions::Find(d, boxes[i]), c.boxes[i]);
      a.SetText(d.txtOutput, dir_ / ("out" + std::to_string(run++)));
      a.Check(d.chkNull, true);
      // A threshold box's change does not re-check OK, so an emptied box
      // still meets an enabled OK.
      a.SetText(d.txtThreshA, c.a);
      a.SetText(d.txtThreshB, c.b);
      ASSERT_TRUE(d.cmdOK.Enabled());
      if (!c.caption) {
        a.Press(d.cmdOK);
        return;
      }
      driver_->ExpectMessageBox(forms::vbOK, c.caption);
      a.Press(d.cmdOK);
      ASSERT_FALSE(driver_->MessageBoxes().empty());
      EXPECT_EQ(driver_->MessageBoxes().back().title, c.caption);
      EXPECT_TRUE(HasText(driver_->MessageBoxes().back().prompt, c.text)) << driver_->MessageBoxes().back().prompt;
      ASSERT_NE(d.ActiveControl(), nullptr);
      EXPECT_EQ(d.ActiveControl()->Name(), c.focus);
      // The neighbourhood settings are written; names and thresholds not.
      const bool circle = std::string(c.shape) == "Circle";
      EXPECT_EQ(extension_->TPINbrhoodParam1(), circle ? 2 : 0);
      EXPECT_EQ(extension_->ExcludeIfAnyNull(), circle);
      a.Close(d);
    });
    EXPECT_EQ(driver_->PendingCount(), 0u);
    if (c.caption) {
      EXPECT_FALSE(extension_->ShouldContinue());
      EXPECT_FALSE(extension_->frmSlope3Return());
      EXPECT_EQ(extension_->Slope3SplitA(), 0);
      EXPECT_EQ(extension_->Slope3SplitB(), 0);
    } else {
      EXPECT_TRUE(extension_->ShouldContinue());
      EXPECT_EQ(extension_->Slope3SplitA(), -0.5);
      EXPECT_EQ(extension_->Slope3SplitB(), -0.25);
    }
  }
}

TEST_F(Slope3DialogTest, AcceptedOkStoresTheWholeRequestAndTheSettings) {
  std::ofstream(dir_ / "taken.tif") << "x";
  Show([&](frmSlope3& d, forms::Actions& a) {
    a.Pick(d.cbxFormat, "TIFF File");
    a.Pick(d.cbxNbrHoodType, "Rectangle");
    a.SetText(d.txtNbr1, "3");
    a.SetText(d.txtNbr2, "5");
    a.SetText(d.txtThreshA, "-1");
    a.SetText(d.txtThreshB, "1");

    // Refused at the existing output: names and thresholds are written,
    // the output settings not.
    a.SetText(d.txtOutput, dir_ / "taken");
    driver_->ExpectMessageBox(forms::vbNo, "File Exists:");
    a.Press(d.cmdOK);
    EXPECT_EQ(extension_->Slope3SplitA(), -1);
    EXPECT_EQ(extension_->Slope3SplitB(), 1);
    EXPECT_EQ(extension_->OutputFormat(), 0);
    EXPECT_FALSE(extension_->ShouldContinue());

    a.SetText(d.txtOutput, dir_ / "classes.tif");
    a.Press(d.cmdOK);
  });
  EXPECT_EQ(driver_->PendingCount(), 0u);
  ASSERT_TRUE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmTPIReturn());
  auto r = extension_->frmSlope3Return();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->FormatKey, "TIFF");
  EXPECT_EQ(r->FormatName, "TIFF File");
  EXPECT_EQ(r->OutputName, "classes");
  EXPECT_FALSE(r->IsGeodatabase);
  EXPECT_EQ(r->OutputWorkspace->PathName(), dir_.path());
  EXPECT_EQ(r->FileExtension, ".tif");
  EXPECT_EQ(r->LayerText, "dem");
  EXPECT_EQ(r->TPIType, "TPI");
  EXPECT_EQ(r->NeighborhoodDescription, "Neighborhood = Rectangle [Width = 3 cells, Height = 5 cells]");
  ASSERT_TRUE(r->Neighborhood);
  EXPECT_FALSE(r->ExcludeIfAnyNull);
  EXPECT_EQ(r->ClassNames, (std::array<std::string, 3>{"Canyons", "Slopes", "Ridges"}));
  EXPECT_EQ(r->SplitA, -1);
  EXPECT_EQ(r->SplitB, 1);
  const std::string five(5, ' '), thirteen(13, ' ');
  EXPECT_EQ(r->ClassificationScheme, five + "Class 1:  Canyons\r\n" + thirteen + "TPI <= [-1] units\r\n" + five +
                                         "Class 2:  Slopes\r\n" + thirteen + "[-1] units < TPI <= [1] units \r\n" +
                                         five + "Class 3:  Ridges\r\n" + thirteen + "TPI > [1] units\r\n");
  EXPECT_EQ(extension_->Slope3Name1(), "Canyons");
  EXPECT_EQ(extension_->OutputFormat(), 2);
  EXPECT_EQ(extension_->DirectoryPath(), dir_.path());
  EXPECT_EQ(extension_->TPIShape(), 1);
  EXPECT_EQ(extension_->TPINbrhoodParam2(), 5);
}

// Class values must come back exactly: JPEG, being lossy, is refused at OK
// before anything is computed; JPEG 2000 keeps them.
TEST_F(Slope3DialogTest, OkRefusesJpegForClassesAndTakesJpegTwoThousand) {
  Show([&](frmSlope3& d, forms::Actions& a) {
    a.SetText(d.txtNbr1, "2");
    a.SetText(d.txtThreshA, "-1");
    a.SetText(d.txtThreshB, "1");
    a.SetText(d.txtOutput, dir_ / "classes");
    a.Pick(d.cbxFormat, "JPEG File");
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Output Format:");
    a.Press(d.cmdOK);
    ASSERT_NE(d.ActiveControl(), nullptr);
    EXPECT_EQ(d.ActiveControl()->Name(), "cbxFormat");
    EXPECT_FALSE(extension_->ShouldContinue());
    a.Pick(d.cbxFormat, "JPEG 2000 File");
    a.Press(d.cmdOK);
  });
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_EQ(driver_->MessageBoxes().front().prompt,
            "JPEG File compresses with losses: it would change the class values of this raster.\r\n\r\nPlease choose "
            "ESRI GRID, Imagine Image, TIFF File or JPEG 2000 File.");
  ASSERT_TRUE(extension_->frmSlope3Return());
  EXPECT_EQ(extension_->frmSlope3Return()->FormatKey, "JP2");
}

}  // namespace
}  // namespace quarnel
