// The chi-square dialog through the test driver: its band entries and
// defaults, the degrees of freedom and OK's enabling, each refusal of OK in
// the order the checks run, and what a completed OK, Cancel and the close
// box leave in the extension.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/forms/MessageBox.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "shell/clsExtension.h"
#include "tests/tools/mahalanobis/chi_square/ChiSquareSession.h"
#include "tools/mahalanobis/chi_square/frmChiSquareRaster.h"

namespace quarnel {
namespace {

// These tests work the chi-square dialog while it is open and then look at what it leaves behind.
// ShowDialog hands the open form to a callback, which fills the boxes and presses the buttons.
// Message boxes and browse answers are queued on driver_ before the press that brings them up.
// Settings that the dialog reads on opening go into extension_ beforehand, and the finished
// request, the continue flag and the remembered format and folder are read from it afterwards.
class ChiSquareDialog : public ChiSquareSession {};

TEST_F(ChiSquareDialog, ListsEveryBandPreselectsTheSelectedLayerAndProposesAFreeName) {
  ShowDialog<frmChiSquareRaster>("frmChiSquareRaster", [&](frmChiSquareRaster& d, forms::Actions& a) {
    EXPECT_EQ(d.Caption(), " Chi-Square Transformation Parameters:");
    EXPECT_EQ(Entries(d.cbxLayers),
              (std::vector<std::string>{"dist", "multi [Band 1]", "multi [Band 2]", "multi [Band 3]", "classes"}));
    EXPECT_EQ(d.cbxLayers.Text(), "dist");
    EXPECT_EQ(Entries(d.cbxFormat),
              (std::vector<std::string>{"ESRI GRID", "Imagine Image", "TIFF File", "JPEG File", "JPEG 2000 File"}));
    EXPECT_EQ(d.txtDF.Text(), "");
    EXPECT_FALSE(d.cmdOK.Enabled());
    // No remembered folder: the map document's.
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "P_vals");
    EXPECT_EQ(d.txtMessage.Text().substr(0, 48), "This tool will transform a raster of Chi-Square ");
    EXPECT_NE(d.txtMessage.Text().find("freedom.\r\n \r\nSelect the raster layer"), std::string::npos);
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_FALSE(extension_->frmChiSquareRasterReturn());
    a.Close(d);
  });

  // The selected multi-band layer preselects its last band; a remembered
  // format proposes its own free file name; a remembered row outside the
  // list is no row: the first format.
  SelectLayer("multi");
  // With P_vals.img present, the Imagine format cannot propose P_vals.img, so the name moves on to
  // P_vals_2.img. File and format must both be in place before the dialog opens, because the
  // proposal is made then.
  std::ofstream(dir_ / "P_vals.img") << "taken";
  extension_->SetOutputFormat(1);
  ShowDialog<frmChiSquareRaster>("frmChiSquareRaster", [&](frmChiSquareRaster& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxLayers.Text(), "multi [Band 3]");
    EXPECT_EQ(d.cbxFormat.Text(), "Imagine Image");
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "P_vals_2.img");
    a.Pick(d.cbxFormat, "TIFF File");
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "P_vals_2.img") << "a format change keeps the output text";
    a.Close(d);
  });
  // The list has five formats, rows 0 to 4, so 7 points past its end.
  extension_->SetOutputFormat(7);
  ShowDialog<frmChiSquareRaster>("frmChiSquareRaster", [&](frmChiSquareRaster& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxFormat.Text(), "ESRI GRID");
    a.Close(d);
  });
  EXPECT_TRUE(ErrorReports().empty()) << ErrorReports().front();
}

TEST_F(ChiSquareDialog, DegreesOfFreedomRoundHalfToEvenAndEnableOK) {
  struct Case {
    const char* text;
    std::optional<int32_t> degrees;
  };
  // Halves go to the even neighbour: 1.5 and 2.5 both give 2, 3.5 gives 4. 0.5 becomes 0, which is
  // refused just like a typed 0. 2147483647 is the largest int32_t and still passes; 3000000000
  // does not fit, and 1e999 is beyond even a double. No value means that OK stays disabled.
  const Case cases[] = {{"1", 1},
                        {"5", 5},
                        {"1.5", 2},
                        {"2.5", 2},
                        {"3.5", 4},
                        {"0.5", std::nullopt},
                        {"0", std::nullopt},
                        {"", std::nullopt},
                        {"-3", std::nullopt},
                        {"x", std::nullopt},
                        {"2147483647", 2147483647},
                        {"3000000000", std::nullopt},
                        {"1e999", std::nullopt}};
  ShowDialog<frmChiSquareRaster>("frmChiSquareRaster", [&](frmChiSquareRaster& d, forms::Actions& a) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(frmChiSquareRaster::DegreesOfFreedom(c.text), c.degrees);
      a.SetText(d.txtDF, c.text);  // pasted: the key filter never saw it
      EXPECT_EQ(d.cmdOK.Enabled(), c.degrees.has_value());
    }
    // Typed, only digits and backspace pass.
    a.SetText(d.txtDF, "");
    // The point and the minus sign are dropped along with the letters, so fractions and negative
    // numbers can only arrive by pasting.
    a.Type(d.txtDF, "a-. 7,e");
    EXPECT_EQ(d.txtDF.Text(), "7");
    EXPECT_TRUE(d.cmdOK.Enabled());
    // Valid degrees are not enough: OK also needs an output text, so emptying it disables the
    // button again.
    a.SetText(d.txtOutput, "");
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.SetText(d.txtOutput, dir_ / "pv");
    // The pasted fraction is left unrounded in the box to show that the request carries the
    // rounded value, 2.
    a.SetText(d.txtDF, "2.5");
    a.Press(d.cmdOK);
  });
  auto request = extension_->frmChiSquareRasterReturn();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->DegreesOfFreedom, 2);
  EXPECT_EQ(request->LayerText, "dist");
  EXPECT_EQ(request->Band->RasterDataset()->Path(), dir_ / "dist.tif");
  // The key is a separate value from the name shown in the list, and a grid has no file extension.
  EXPECT_EQ(request->FormatKey, "GRID");
  EXPECT_EQ(request->FormatName, "ESRI GRID");
  EXPECT_EQ(request->OutputName, "pv");
  EXPECT_EQ(request->FileExtension, "");
  EXPECT_FALSE(request->IsGeodatabase);
  ASSERT_TRUE(request->OutputWorkspace);
  EXPECT_EQ(request->OutputWorkspace->PathName(), dir_.path());
  EXPECT_TRUE(extension_->ShouldContinue());
  // A completed OK also stores the format row and the output folder, which the next opening takes
  // as its defaults.
  EXPECT_EQ(extension_->OutputFormat(), 0);
  EXPECT_EQ(extension_->DirectoryPath(), dir_.path());
}

TEST_F(ChiSquareDialog, OkRefusesInOrderAndChecksTheDatasetToBeWritten) {
  {
    auto* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
    ASSERT_TRUE(driver);
    // Zero columns, rows and bands with an unknown type is how GDAL creates a container without a
    // raster. The enclosing block ends the pointer's life, which closes the geodatabase before the
    // dialog looks at it.
    std::unique_ptr<GDALDataset> gdb(driver->Create((dir_ / "stats.gdb").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(gdb);
  }
  // pv.img is what the output "pv" becomes in the Imagine format; typed.tif only resembles the
  // last output and must survive.
  std::ofstream(dir_ / "pv.img") << "taken";
  std::ofstream(dir_ / "typed.tif") << "not the output";
  ShowDialog<frmChiSquareRaster>("frmChiSquareRaster", [&](frmChiSquareRaster& d, forms::Actions& a) {
    a.SetText(d.txtDF, "3");
    a.Pick(d.cbxFormat, "Imagine Image");

    // From here on, a step corrects what the previous one was refused for, so that OK gets as far
    // as the next check. Changing the order of the steps would bring up a different box from the
    // one queued.
    a.SetText(d.cbxLayers, "no such layer");
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Raster Layer:");
    a.Press(d.cmdOK);
    EXPECT_TRUE(FocusWentTo("frmChiSquareRaster.cbxLayers"));
    a.SetText(d.cbxLayers, "multi [Band 2]");  // typed in full, it names an entry

    // The prompt names the folder alone, without the dataset name "pv".
    a.SetText(d.txtOutput, dir_ / "missing/pv");
    driver_->ExpectMessageBox(forms::vbOK, "Failed to Create Raster:");
    a.Press(d.cmdOK);
    EXPECT_EQ(driver_->MessageBoxes().back().prompt,
              "Unable to create Raster:\r\n" + dir_ / "missing" + " is not a valid workspace...");
    EXPECT_TRUE(FocusWentTo("frmChiSquareRaster.txtOutput"));

    a.SetText(d.txtOutput, dir_ / "stats.gdb/pv");
    // The same geodatabase path is tried under two host versions. 9.1 refuses the workspace as
    // such; 10.0 gets past that check and refuses it because the chosen format is a file format.
    SetHostVersion("9.1");
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Workspace Specified:");
    a.Press(d.cmdOK);
    SetHostVersion("10.0");
    driver_->ExpectMessageBox(forms::vbOK, "Incorrect Workspace Specified:");
    a.Press(d.cmdOK);
    EXPECT_NE(driver_->MessageBoxes().back().prompt.find("save your inverted raster as a Imagine Image, "),
              std::string::npos)
        << driver_->MessageBoxes().back().prompt;

    a.SetText(d.txtOutput, dir_ / "pv");
    // Answering No keeps the dialog open and stores no request, so the next output can be tried in
    // the same session.
    driver_->ExpectMessageBox(forms::vbNo, "File Exists:");
    a.Press(d.cmdOK);
    EXPECT_EQ(driver_->MessageBoxes().back().prompt,
              "File 'pv' Already exists!\r\nWould you like this tool to attempt to delete the existing file?");
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_FALSE(extension_->frmChiSquareRasterReturn());

    // The typed extension is not the format's: the dataset to be written
    // is typed.img, which is free, so there is nothing to ask.
    a.SetText(d.txtOutput, dir_ / "typed.tif");
    a.Press(d.cmdOK);
  });
  // Nothing pending means that the queued boxes were all shown, so no refusal was skipped.
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_TRUE(ErrorReports().empty()) << ErrorReports().front();
  auto request = extension_->frmChiSquareRasterReturn();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->OutputName, "typed");
  EXPECT_EQ(request->FileExtension, ".img");
  EXPECT_EQ(request->LayerText, "multi [Band 2]");
  // Band indexes count from 0, while the list's labels count from 1.
  EXPECT_EQ(request->Band->Index(), 1);
  EXPECT_EQ(request->DegreesOfFreedom, 3);
  EXPECT_EQ(extension_->OutputFormat(), 1);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "typed.tif"));
}

TEST_F(ChiSquareDialog, ADeletedOutputIsAnnouncedAndTheNextOkCompletes) {
  fixtures::RasterSpec spec;
  spec.width = spec.height = 2;
  // A real 2 by 2 TIFF rather than a text file, so the dialog has an actual raster dataset to
  // delete. Row 2 of the formats is "TIFF File".
  fixtures::WriteFloatTiff(dir_ / "pv.tif", spec, std::vector<float>(4, 1.0f));
  extension_->SetOutputFormat(2);
  ShowDialog<frmChiSquareRaster>("frmChiSquareRaster", [&](frmChiSquareRaster& d, forms::Actions& a) {
    a.SetText(d.txtDF, "4");
    a.SetText(d.txtOutput, dir_ / "pv.tif");
    // The boxes are queued in the order they appear: the question, then the notice. The first OK
    // ends after the deletion with the dialog still open; the second finds the name free and
    // completes.
    driver_->ExpectMessageBox(forms::vbYes, "File Exists:");
    driver_->ExpectMessageBox(forms::vbOK, "File Deleted...");
    a.Press(d.cmdOK);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pv.tif"));
    EXPECT_FALSE(extension_->ShouldContinue());
    a.Press(d.cmdOK);
  });
  EXPECT_TRUE(extension_->ShouldContinue());
  ASSERT_TRUE(extension_->frmChiSquareRasterReturn());
  EXPECT_EQ(extension_->frmChiSquareRasterReturn()->OutputName, "pv");
}

// Browse starts in the remembered folder, then in the folder last chosen.
TEST_F(ChiSquareDialog, BrowseStartsInTheOutputFolder) {
  std::filesystem::create_directories(dir_ / "kept");
  std::filesystem::create_directories(dir_ / "chosen");
  extension_->SetDirectoryPath(dir_ / "kept");
  ShowDialog<frmChiSquareRaster>("frmChiSquareRaster", [&](frmChiSquareRaster& d, forms::Actions& a) {
    // The picked name loses its extension on the way to the output box: result.tif in "chosen"
    // becomes chosen/result.
    driver_->ExpectBrowse({true, {}, dir_ / "chosen", "result.tif", std::nullopt});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "chosen/result");
    // The second browse gets an empty answer, since only its starting folder matters.
    driver_->ExpectBrowse({});
    a.Press(d.cmdGetWorkspace);
    a.Close(d);
  });
  const auto& browses = driver_->BrowseRequests();
  ASSERT_EQ(browses.size(), 2u);
  EXPECT_EQ(browses[0].title, "Specify Output Chi-Square Raster Dataset");
  EXPECT_EQ(browses[0].startingLocation, dir_ / "kept");
  EXPECT_EQ(browses[1].startingLocation, dir_ / "chosen");
}

TEST_F(ChiSquareDialog, CancelAndTheCloseBoxLeaveNoRequest) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "Cancel" : "close box");
    // The flag starts as true, so finding it false proves that the dialog cleared it.
    extension_->SetShouldContinue(true);
    ShowDialog<frmChiSquareRaster>("frmChiSquareRaster", [&](frmChiSquareRaster& d, forms::Actions& a) {
      a.SetText(d.txtDF, "2");
      if (cancel)
        a.Press(d.cmdCancel);
      else
        a.Close(d);
    });
    EXPECT_FALSE(extension_->ShouldContinue());
    EXPECT_FALSE(extension_->frmChiSquareRasterReturn());
  }
}

}  // namespace
}  // namespace quarnel
