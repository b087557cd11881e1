// The chi-square command and transform in process: the command's members and
// frame, the p-value of one cell, a run from the menu to the report with the
// raster, layer and ramp it leaves, and the runs that must fail cleanly.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <filesystem>

#include "platform/forms/MessageBox.h"
#include "platform/host/app/Protocol.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/render/ColorRamp.h"
#include "platform/host/render/Renderer.h"
#include "platform/host/render/RgbColor.h"
#include "stats/ChiSquareTail.h"
#include "stats/StatProcs.h"
#include "tests/tools/mahalanobis/chi_square/ChiSquareSession.h"
#include "tools/mahalanobis/chi_square/RasterChiSquareTransform.h"
#include "tools/mahalanobis/chi_square/frmChiSquareRaster.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

// Runs single cells through ChiSquarePValueCell, each with a fresh tail for its degrees of freedom
// but one warnings counter for all. A negative distance, however small, a NaN and a cell flagged
// invalid must give exactly -9999, while 0 and -0.0 give exactly 1. With 2 degrees of freedom the
// p-value is exp(-x / 2), so x = 2 must give exp(-1), about 0.3679. For x = 200 the expected
// exp(-100), about 3.7e-44, is a subnormal float, and a tolerance of 1e-50 is finer than the gap
// between such floats, so the match must be exact.
TEST(ChiSquarePValueCell, ValuesAndNoData) {
  struct Case {
    double x;
    bool valid;
    int32_t df;
    double p;  // -9999: NoData
    double tolerance;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {0, true, 1, 1, 0},
      {-0.0, true, 3, 1, 0},
      {2, true, 2, std::exp(-1.0), 1e-7},
      {3.841459, true, 1, 0.05, 1e-6},
      {18.307, true, 10, 0.05, 1e-5},
      {200, true, 2, static_cast<float>(std::exp(-100.0)), 1e-50},  // far in the tail, not 0
      {1e6, true, 5, 0, 0},
      {-1, true, 2, -9999, 0},
      {-1e-12, true, 2, -9999, 0},
      {nan, true, 2, -9999, 0},
      {5, false, 2, -9999, 0},
  };
  StatWarnings warnings;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(ChiSquarePValueCell(c.x, c.valid, ChiSquareTail(c.df), warnings), c.p, c.tolerance);
  }
  EXPECT_FALSE(warnings.Any()) << "NoData cells are no failed evaluations";
  // A value the distribution cannot evaluate is NoData, counted; never p = 1.
  EXPECT_EQ(ChiSquarePValueCell(5, true, ChiSquareTail(0), warnings), -9999.0f);
  // The counter was still empty after the table, so this 1 comes from the call with 0 degrees of
  // freedom alone.
  EXPECT_EQ(warnings.invalidArguments, 1);
}

// Drives the command as the menu does: the class registry creates it, and handlers queued on the
// driver play the user in each modal dialog while OnClick runs. The tests then look at the report
// text, the application's call log, the layer on top of the map and the files in the session's
// folder.
class ChiSquareCommand : public ChiSquareSession {
 protected:
  // OnCreate hands the command its application, so it comes before any click.
  std::shared_ptr<host::ICommand> Command() {
    auto command = host::Query<host::ICommand>(registry_->Create("Quarnel.cmdRasteX2Transform"));
    command->OnCreate(application_);
    return command;
  }

  // Clicks the command; `dialog` plays the user; returns the report shown.
  std::string Click(const std::function<void(frmChiSquareRaster&, forms::Actions&)>& dialog) {
    // The handlers capture this local and the dialog argument by reference. That holds because
    // they run inside OnClick, before this method returns.
    std::string report;
    driver_->OnModal("frmChiSquareRaster",
                     [&](forms::Form& f, forms::Actions& a) { dialog(static_cast<frmChiSquareRaster&>(f), a); });
    driver_->OnModal("frmReportDialog", [&](forms::Form& f, forms::Actions& a) {
      auto& viewer = static_cast<frmReportDialog&>(f);
      report = viewer.txtReport.Text();
      a.Press(viewer.cmdOK);
    });
    // Cleared just before the click, so that Calls afterwards counts only what this click did.
    application_->Log().Clear();
    Command()->OnClick();
    // Nothing pending means that both the dialog and the report came up. A run that ends without a
    // report would leave its handler in the queue.
    EXPECT_EQ(driver_->PendingCount(), 0u);
    return report;
  }
  std::function<void(frmChiSquareRaster&, forms::Actions&)> Answer(const std::string& format, const std::string& output,
                                                                   const std::string& df) {
    // Captured by value, because the handler runs after Answer has returned and its parameters are
    // gone.
    return [=, this](frmChiSquareRaster& d, forms::Actions& a) {
      a.Pick(d.cbxFormat, format);
      a.SetText(d.txtDF, df);
      a.SetText(d.txtOutput, dir_ / output);
      a.Press(d.cmdOK);
    };
  }

  // Index 0 is the top of the map, where a run adds its result. The cast can come back null, so
  // check the pointer before use where the top layer is in doubt.
  std::shared_ptr<host::RasterLayer> TopLayer() {
    return host::TryQuery<host::RasterLayer>(context_.Document->FocusMap()->Layer(0));
  }
  size_t Calls(const std::string& call) { return application_->Log().Count(call); }
};

TEST_F(ChiSquareCommand, MembersAndAClosedDialog) {
  auto command = Command();
  EXPECT_EQ(command->Name(), "Raster_ChiSquare_Transform");
  EXPECT_EQ(command->Caption(), "&Chi-Square Raster Transform...");
  EXPECT_EQ(command->Message(), "Apply Chi-Square transformation to convert raster values to P-values...");
  EXPECT_EQ(command->Tooltip(), "");
  EXPECT_EQ(command->Category(), "Brimwold Tools");
  EXPECT_NE(command->Bitmap(), 0);
  // An answer left behind by an earlier run never reaches the transform.
  extension_->SetShouldContinue(true);
  // Both the continue flag and a request are planted, so a command that trusted them after a
  // closed dialog would go on to run the transform.
  extension_->SetfrmChiSquareRasterReturn(std::make_shared<ChiSquareRequest>());
  driver_->OnModal("frmChiSquareRaster", [](forms::Form& f, forms::Actions& a) { a.Close(f); });
  // Creating the command may log calls of its own; the counts below are for the click alone.
  application_->Log().Clear();
  command->OnClick();
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_FALSE(extension_->frmChiSquareRasterReturn());
  // Closing the dialog still refreshes the view and ends the command once, but leaves the document
  // unmarked. A full run, tested next, updates the document once and ends the command twice.
  EXPECT_EQ(Calls("PartialRefresh"), 1u);
  EXPECT_EQ(Calls("EndCommand"), 1u);
  EXPECT_EQ(Calls("UpdateDocument"), 0u);
}

TEST_F(ChiSquareCommand, FromTheMenuToTheReportWithItsRasterAndLayer) {
  // The output is typed without an extension. The report must name pv.tif, while the layer is
  // called just pv.
  const std::string report = Click(Answer("TIFF File", "pv", "2"));
  EXPECT_TRUE(ErrorReports().empty()) << ErrorReports().front();
  const std::string rule = std::string(58, '-') + "\r\n";
  const std::string expected = rule +
                               "Analysis Parameters:\r\n --> Input Raster Layer: dist\r\n --> Output Format: TIFF "
                               "File\r\n --> Filename: pv.tif\r\n --> Workspace = " +
                               dir_.path() + "\r\n --> Degrees of Freedom = 2\r\n" + rule + "Analysis Began: ";
  // Only the start is compared, since the text after "Analysis Began: " depends on the clock.
  EXPECT_EQ(report.substr(0, expected.size()), expected);
  EXPECT_NE(report.find("\r\nTime Elapsed: "), std::string::npos) << report;
  EXPECT_FALSE(extension_->frmChiSquareRasterReturn());
  EXPECT_EQ(Calls("UpdateDocument"), 1u);
  EXPECT_EQ(Calls("EndCommand"), 2u);
  // The bar is hidden at the end but keeps its last message, which shows that it was used for this
  // layer.
  auto bar = application_->StatusBar()->ProgressBar();
  EXPECT_FALSE(bar->Visible());
  EXPECT_EQ(bar->Message(), "Applying Chi-Square Transform 'dist'...");

  auto layer = TopLayer();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->Name(), "pv");
  auto renderer = std::dynamic_pointer_cast<host::StretchRenderer>(layer->Renderer());
  ASSERT_TRUE(renderer);
  EXPECT_EQ(renderer->StretchType(), host::stretch_type::MinimumMaximum);
  auto ramp = std::dynamic_pointer_cast<host::MultipartColorRamp>(renderer->ColorRamp());
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->Size(), 260);
  // Low p-values (far from the mean) red, high ones green.
  auto low = std::dynamic_pointer_cast<host::AlgorithmicColorRamp>(ramp->Ramp(0));
  auto high = std::dynamic_pointer_cast<host::AlgorithmicColorRamp>(ramp->Ramp(1));
  ASSERT_TRUE(low && high);
  EXPECT_EQ(low->FromColor()->RGB(), host::RgbColor(190, 0, 0).RGB());
  EXPECT_EQ(low->ToColor()->RGB(), host::RgbColor(255, 255, 200).RGB());
  EXPECT_EQ(high->FromColor()->RGB(), host::RgbColor(255, 255, 200).RGB());
  EXPECT_EQ(high->ToColor()->RGB(), host::RgbColor(0, 140, 0).RGB());

  // The input's grid exactly, floats, NoData -9999, one p-value per distance.
  std::unique_ptr<GDALDataset> out(GDALDataset::Open((dir_ / "pv.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  std::unique_ptr<GDALDataset> in(GDALDataset::Open((dir_ / "dist.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  ASSERT_TRUE(out && in);
  double gtOut[6], gtIn[6];
  out->GetGeoTransform(gtOut);
  in->GetGeoTransform(gtIn);
  // Compared without a tolerance: the six coefficients must be carried over unchanged, or the
  // cells would no longer lie on the input's.
  EXPECT_EQ(std::vector<double>(gtOut, gtOut + 6), std::vector<double>(gtIn, gtIn + 6));
  EXPECT_EQ(out->GetRasterXSize(), kCols);
  EXPECT_EQ(out->GetRasterYSize(), kRows);
  EXPECT_TRUE(out->GetSpatialRef() && out->GetSpatialRef()->IsSame(in->GetSpatialRef()));
  auto* band = out->GetRasterBand(1);
  EXPECT_EQ(band->GetRasterDataType(), GDT_Float32);
  int hasNoData = 0;
  EXPECT_EQ(band->GetNoDataValue(&hasNoData), -9999);
  EXPECT_TRUE(hasNoData);
  std::vector<float> cells(kCols * kRows);
  ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, kCols, kRows, cells.data(), kCols, kRows, GDT_Float32, 0, 0), CE_None);
  const auto distances = DistanceCells();
  for (size_t k = 0; k < cells.size(); ++k) {
    const float x = distances[k];
    // With 2 degrees of freedom the p-value has the closed form exp(-x / 2), so a distance of 2
    // gives 0.3679. NaN fails x >= 0 and so expects NoData like the negative cells, while -0.0
    // passes and expects 1.
    const float expected = (x >= 0 && x != -9999.0f) ? static_cast<float>(std::exp(-x / 2.0)) : -9999.0f;
    // The tolerance is relative, with a floor of 1e-38 for p-values too small for a normal float.
    // At a distance of 1000, exp(-500) becomes 0 as a float, and the relative part alone would
    // allow nothing.
    EXPECT_NEAR(cells[k], expected, 1e-6 * std::fabs(expected) + 1e-38) << "cell " << k << ", distance " << x;
  }
  double minimum = 0, maximum = 0, mean = 0, sd = 0;
  // With both flags false GDAL doesn't scan the cells to work out statistics, so CE_None means
  // they were already stored with the raster. The maximum of 1 comes from the cells with distance
  // 0.
  EXPECT_EQ(band->GetStatistics(false, false, &minimum, &maximum, &mean, &sd), CE_None);
  EXPECT_EQ(maximum, 1);
}

// JPEG and JPEG 2000 cannot keep float cells: OK refuses them before anything
// is computed, with the focus on the format, and nothing is written.
TEST_F(ChiSquareCommand, FormatsWithoutFloatCellsAreRefusedAtOkAndAGridNameIsItsDataset) {
  for (const auto* format : {"JPEG File", "JPEG 2000 File"}) {
    SCOPED_TRACE(format);
    driver_->OnModal("frmChiSquareRaster", [&](forms::Form& f, forms::Actions& a) {
      auto& d = static_cast<frmChiSquareRaster&>(f);
      a.Pick(d.cbxFormat, format);
      a.SetText(d.txtDF, "3");
      a.SetText(d.txtOutput, dir_ / "pv");
      // Announced before OK is pressed, because the message box comes up during that press.
      driver_->ExpectMessageBox(forms::vbOK, "Invalid Output Format:");
      a.Press(d.cmdOK);
      // The refusal leaves the dialog open, so the user still has to cancel it. No handler for a
      // report is queued in this loop.
      a.Press(d.cmdCancel);
    });
    Command()->OnClick();
    EXPECT_EQ(driver_->PendingCount(), 0u) << "no report is shown";
    EXPECT_TRUE(ErrorReports().empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pv.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pv.jp2"));
    EXPECT_FALSE(application_->StatusBar()->ProgressBar()->Visible());
    EXPECT_EQ(TopLayer()->Name(), "dist") << "no layer was added";
    EXPECT_FALSE(extension_->frmChiSquareRasterReturn());
  }
  EXPECT_NE(Click(Answer("ESRI GRID", "pvgrid", "3")), "Function failed...");
  // An ESRI grid is a folder, not a file, so the name typed without an extension is the dataset
  // itself.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "pvgrid"));
  EXPECT_EQ(TopLayer()->Name(), "pvgrid");
  // A float grid keeps its NoData cells under the format's own marker
  // (-3.4028235e38); they read as NoData like the -9999 of the other formats.
  std::unique_ptr<GDALDataset> grid(GDALDataset::Open((dir_ / "pvgrid").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  ASSERT_TRUE(grid);
  std::vector<uint8_t> mask(kCols);
  ASSERT_EQ(
      grid->GetRasterBand(1)->GetMaskBand()->RasterIO(GF_Read, 0, 0, kCols, 1, mask.data(), kCols, 1, GDT_Byte, 0, 0),
      CE_None);
  // The first row holds 0, 2, 3.841459, -1, -9999 and NaN: three cells with a p-value, then three
  // that must be masked out.
  EXPECT_EQ(mask, (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
}

TEST_F(ChiSquareCommand, ARasterWiderThanSixteenBitsIsTransformed) {
  fixtures::RasterSpec spec;
  // 40000 is above 32767, the largest signed 16-bit number, so a column index of that size would
  // overflow. The second row makes an error in the row offset show as well.
  spec.width = 40000;
  spec.height = 2;
  std::vector<float> cells(80000);
  for (size_t k = 0; k < cells.size(); ++k) cells[k] = static_cast<float>(k % 7);
  fixtures::WriteFloatTiff(dir_ / "wide.tif", spec, cells);
  // SetUp has already started an application on the usual map. It is shut down and replaced,
  // together with the class registry, before StartHost opens the wide map.
  application_->Shutdown();
  application_ = std::make_shared<host::Application>();
  registry_ = std::make_shared<host::ClassRegistry>();
  // The map document is made by the host program in a process of its own, apart from the
  // application under test.
  ASSERT_EQ(std::system((std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host new " + dir_ / "wide.json" +
                         " --raster " + dir_ / "wide.tif > /dev/null")
                            .c_str()),
            0);
  StartHost(dir_ / "wide.json");
  EXPECT_NE(Click(Answer("Imagine Image", "wide_p", "2")), "Function failed...");
  EXPECT_TRUE(ErrorReports().empty()) << ErrorReports().front();
  std::unique_ptr<GDALDataset> out(GDALDataset::Open((dir_ / "wide_p.img").c_str(), GDAL_OF_RASTER));
  ASSERT_TRUE(out);
  float last = 0;
  // Reads the very last cell, column 39999 of row 1. Its index is 40000 + 39999 = 79999, and 79999
  // % 7 is 3, so the expected p-value is exp(-1.5), about 0.2231.
  ASSERT_EQ(out->GetRasterBand(1)->RasterIO(GF_Read, 39999, 1, 1, 1, &last, 1, 1, GDT_Float32, 0, 0), CE_None);
  EXPECT_NEAR(last, std::exp(-(79999 % 7) / 2.0), 1e-6);
}

}  // namespace
}  // namespace quarnel
