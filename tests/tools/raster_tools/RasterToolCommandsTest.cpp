// The three commands in process: their members, the frame around the
// dialog (refresh, end-of-command calls, document update), a run from the
// menu to the report with the layer, ramp and statistics it leaves, and the
// failures: a format that cannot store the cells and an error after the
// output was written, both ending with the progress bar hidden and no file.
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/forms/MessageBox.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/Protocol.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/render/ColorRamp.h"
#include "platform/host/render/Renderer.h"
#include "platform/host/render/RgbColor.h"
#include "platform/os/Random.h"
#include "shell/clsExtension.h"
#include "tests/tools/raster_tools/RasterToolDialogSession.h"
#include "tools/raster_tools/frmDensityRaster.h"
#include "tools/raster_tools/frmInvertRaster.h"
#include "tools/raster_tools/frmLayerID.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

// Hands out the given fractions and ignores seeding; throws when they run out.
class FixedRandom : public os::Random {
 public:
  explicit FixedRandom(std::vector<double> fractions) : fractions_(std::move(fractions)) {}
  void Seed(uint64_t) override {}
  // Running out is an error on purpose: a test that gives three fractions also proves that no
  // fourth is drawn, and one that gives none makes the first draw fail.
  double Next() override {
    if (next_ >= fractions_.size()) throw std::runtime_error("no random numbers left");
    return fractions_[next_++];
  }

 private:
  std::vector<double> fractions_;
  size_t next_ = 0;
};

// Runs the commands as the menu would: Command creates one from the registry, Click plays its
// dialog and the report, and Calls counts what the application's log recorded since it was last
// cleared.
class RasterToolCommands : public RasterToolDialogSession {
 protected:
  void TearDown() override {
    // The random source is set for the whole process, so it is dropped here; otherwise the fixed
    // fractions of one test would still be in place for the next.
    os::SetRandom(nullptr);
    RasterToolDialogSession::TearDown();
  }

  std::shared_ptr<host::ICommand> Command(const std::string& name) {
    auto command = host::Query<host::ICommand>(registry_->Create("Quarnel." + name));
    // OnCreate hands the command its application and has to come before any OnClick.
    command->OnCreate(application_);
    return command;
  }

  // Clicks the command; `dialog` plays the user; returns the report shown.
  template <class Dialog>
  std::string Click(const std::string& command, const char* form,
                    const std::function<void(Dialog&, forms::Actions&)>& dialog) {
    // Filled by the report handler while OnClick runs, so it stays empty if no report is shown.
    std::string report;
    driver_->OnModal(form, [&](forms::Form& f, forms::Actions& a) { dialog(static_cast<Dialog&>(f), a); });
    driver_->OnModal("frmReportDialog", [&](forms::Form& f, forms::Actions& a) {
      auto& viewer = static_cast<frmReportDialog&>(f);
      EXPECT_EQ(viewer.Caption(), " Report");
      report = viewer.txtReport.Text();
      a.Press(viewer.cmdOK);
    });
    // Cleared just before the click, so that Calls after this function counts the calls of this
    // one run and not those of an earlier one.
    application_->Log().Clear();
    Command(command)->OnClick();
    // Both handlers must have been used: one left over means that the dialog or the report did not
    // open.
    EXPECT_EQ(driver_->PendingCount(), 0u);
    return report;
  }

  std::shared_ptr<host::RasterLayer> TopLayer() {
    return host::TryQuery<host::RasterLayer>(context_.Document->FocusMap()->Layer(0));
  }

  size_t Calls(const std::string& call) { return application_->Log().Count(call); }
};

TEST_F(RasterToolCommands, MembersAndAClosedDialog) {
  struct Case {
    const char* command;
    const char* name;
    const char* caption;
    const char* tooltip;
    const char* message;
    const char* form;
  };
  // The form column names the dialog that the click is expected to open; the Shannon command opens
  // frmLayerID. An ampersand in a caption marks the menu's access key.
  const Case cases[] = {
      {"cmdDensity", "Dova_Zezar_Density", "Calculate &Density Surface...", "",
       "Generate raster showing density of a particular value in a neighborhood...", "frmDensityRaster"},
      {"cmdShannon", "Shannon", "&Shannon's Index...", "Shannon's Index", "Calculate Shannon's Index for a Raster...",
       "frmLayerID"},
      {"cmdInvert", "Shannon_Invert", "&Invert Raster...", "", "Mathematically invert raster dataset...",
       "frmInvertRaster"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto command = Command(c.command);
    EXPECT_EQ(command->Name(), c.name);
    EXPECT_EQ(command->Caption(), c.caption);
    EXPECT_EQ(command->Tooltip(), c.tooltip);
    EXPECT_EQ(command->Message(), c.message);
    EXPECT_EQ(command->Category(), "Brimwold Tools");
    EXPECT_EQ(command->HelpFile(), "");
    EXPECT_EQ(command->HelpContextID(), 0);
    EXPECT_TRUE(command->Enabled());
    EXPECT_FALSE(command->Checked());
    EXPECT_NE(command->Bitmap(), 0);
    // An earlier answer left behind never reaches the computation.
    extension_->SetShouldContinue(true);
    // All three requests are planted, not just the one of the command under test, so that the
    // count below can tell clearing its own from clearing all of them.
    extension_->SetfrmDensityReturn(std::make_shared<DensityRequest>());
    extension_->SetfrmLayerIDReturn(std::make_shared<DiversityRequest>());
    extension_->SetfrmInvertReturn(std::make_shared<InvertRequest>());
    // Only the dialog gets a handler, as a closed dialog must lead to no run and no report.
    driver_->OnModal(c.form, [](forms::Form& f, forms::Actions& a) { a.Close(f); });
    application_->Log().Clear();
    command->OnClick();
    EXPECT_EQ(driver_->PendingCount(), 0u);
    EXPECT_TRUE(ErrorReports().empty());
    EXPECT_FALSE(extension_->ShouldContinue());
    // A closed dialog still gets the refresh and the end-of-command call, but the document is not
    // marked as updated.
    EXPECT_EQ(Calls("PartialRefresh"), 1u) << application_->Log().Text();
    EXPECT_EQ(Calls("EndCommand"), 1u);
    EXPECT_EQ(Calls("UpdateDocument"), 0u);
    const int left = (extension_->frmDensityReturn() ? 1 : 0) + (extension_->frmLayerIDReturn() ? 1 : 0) +
                     (extension_->frmInvertReturn() ? 1 : 0);
    EXPECT_EQ(left, 2) << "each command clears its own request only";
  }
}

TEST_F(RasterToolCommands, DensityFromTheMenuToTheReportWithItsLayerRampAndStatistics) {
  // One fraction for each of red, green and blue of the ramp's end colour. The first and last are
  // picked to land on halves: 12.5 rounds down to the even 12 and gives 62, 99.5 rounds up to the
  // even 100 and gives 150.
  os::SetRandom(std::make_shared<FixedRandom>(std::vector<double>{0.125, 0.5, 0.995}));
  const std::string report = Click<frmDensityRaster>("cmdDensity", "frmDensityRaster", [&](auto& d, auto& a) {
    a.Pick(d.lbxLayers, 0);
    a.Pick(d.lbxFields, "Cover");
    a.Pick(d.cbxValue, "Water");
    a.SetText(d.txtCells, "5");
    // No format is picked, so the run uses the dialog's default, which the report gives as ESRI
    // GRID; the name therefore has no extension.
    a.SetText(d.txtOutput, dir_ / "water");
    a.Press(d.cmdOK);
  });
  EXPECT_TRUE(ErrorReports().empty()) << ErrorReports().front();
  // The expected text stops at the start time, which differs from run to run, and only that much
  // of the report is compared.
  const std::string expected =
      "Raster Density Function Complete:\r\n" + std::string(58, '-') +
      "\r\nAnalysis Parameters:\r\n --> Input Raster Layer: classes\r\n     --> Attribute Field = [Cover]\r\n"
      "     --> Selected Attribute Value = Water\r\n --> Circular Neighborhood Radius: 5 cells...\r\n"
      " --> Option to set cell to NoData if any NoData values in neighborhood = FALSE\r\n"
      " --> Output Format: ESRI GRID\r\n --> Filename: water\r\n --> Workspace = " +
      dir_.path() + "\r\n" + std::string(58, '-') + "\r\nAnalysis Began: ";
  EXPECT_EQ(report.substr(0, expected.size()), expected);
  EXPECT_NE(report.find("Time Elapsed: 0 seconds..."), std::string::npos) << report;
  EXPECT_FALSE(extension_->frmDensityReturn());
  EXPECT_EQ(Calls("UpdateDocument"), 1u);
  // A finished density run calls EndCommand twice, against once after a closed dialog.
  EXPECT_EQ(Calls("EndCommand"), 2u);
  EXPECT_FALSE(application_->StatusBar()->ProgressBar()->Visible());

  auto layer = TopLayer();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->Name(), "water");
  // The cast gives null for any other kind of renderer, so the assert has to come before the
  // renderer is used; the same holds for the ramp below.
  auto renderer = std::dynamic_pointer_cast<host::StretchRenderer>(layer->Renderer());
  ASSERT_TRUE(renderer);
  EXPECT_EQ(renderer->StretchType(), host::stretch_type::MinimumMaximum);
  auto ramp = std::dynamic_pointer_cast<host::AlgorithmicColorRamp>(renderer->ColorRamp());
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->Size(), 130);
  EXPECT_EQ(ramp->FromColor()->RGB(), host::RgbColor(255, 255, 255).RGB());
  // 50 + round(100 f), halves to even: 62, 100, 150.
  EXPECT_EQ(ramp->ToColor()->Red(), 62);
  EXPECT_EQ(ramp->ToColor()->Green(), 100);
  EXPECT_EQ(ramp->ToColor()->Blue(), 150);

  // A grid on the input's grid, NoData -9999 read as NoData, statistics stored.
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir_ / "water").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  ASSERT_TRUE(ds);
  double gt[6];
  ds->GetGeoTransform(gt);
  // Cells of 30 by 30 from the upper left corner (500000, 4000000); the negative last term makes
  // rows run southwards. With 12 columns and 9 rows the grid spans 360 by 270 units.
  EXPECT_EQ(std::vector<double>(gt, gt + 6), (std::vector<double>{500000, 30, 0, 4000000, 0, -30}));
  EXPECT_EQ(ds->GetRasterXSize(), 12);
  EXPECT_EQ(ds->GetRasterYSize(), 9);
  double minimum = 0, maximum = 0, mean = 0, sd = 0;
  // With both flags false GDAL neither approximates nor scans the cells, so CE_None is returned
  // only when the statistics are already stored with the file.
  EXPECT_EQ(ds->GetRasterBand(1)->GetStatistics(false, false, &minimum, &maximum, &mean, &sd), CE_None);
  // A density is a share of the neighbourhood, hence 0 to 1. A -9999 counted as data would pull
  // the minimum below 0.
  EXPECT_GE(minimum, 0);
  EXPECT_LE(maximum, 1);
}

// The statistics stored with an output (summed while it was written) are
// those a fresh pass over the saved file finds, in each format (to the bit:
// WrittenStatistics' test; GDAL keeps the figures as text).
TEST_F(RasterToolCommands, StoredStatisticsOfTheOutputEqualAFreshPassInEachFormat) {
  const struct {
    const char* format;
    const char* file;
  } cases[] = {{"TIFF File", "water.tif"}, {"Imagine Image", "water.img"}, {"ESRI GRID", "water"}};
  // The fresh pass reads the output through the host's own raster classes, while the stored
  // figures are read with GDAL directly.
  auto folder = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir_.path()));
  for (const auto& c : cases) {
    // Each run draws three fractions for its ramp, so every format needs a new source; a shared
    // one would be used up after the first and throw in the second.
    os::SetRandom(std::make_shared<FixedRandom>(std::vector<double>{0.1, 0.2, 0.3}));
    Click<frmDensityRaster>("cmdDensity", "frmDensityRaster", [&](auto& d, auto& a) {
      a.Pick(d.lbxLayers, 0);
      a.Pick(d.lbxFields, "Cover");
      a.Pick(d.cbxValue, "Forest");
      a.SetText(d.txtCells, "2");
      a.Pick(d.cbxFormat, c.format);
      a.SetText(d.txtOutput, dir_ / c.file);
      a.Press(d.cmdOK);
    });
    ASSERT_TRUE(ErrorReports().empty()) << c.file << ": " << ErrorReports().front();
    const host::StatsResult fresh = host::ComputeBandStatistics(*folder->OpenRasterDataset(c.file)->Item(0), true);
    // Guards against an empty comparison: with no valid cells the checks below would say nothing
    // about the figures.
    ASSERT_GT(fresh.count, 0) << c.file;
    ASSERT_EQ(fresh.histogram.size(), 256u) << c.file;

    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir_ / c.file).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_TRUE(ds) << c.file;
    GDALRasterBand* band = ds->GetRasterBand(1);
    double minimum = 0, maximum = 0, mean = 0, sd = 0;
    ASSERT_EQ(band->GetStatistics(false, false, &minimum, &maximum, &mean, &sd), CE_None) << c.file;
    EXPECT_NEAR(minimum, fresh.minimum, 1e-12) << c.file;
    EXPECT_NEAR(maximum, fresh.maximum, 1e-12) << c.file;
    EXPECT_NEAR(mean, fresh.mean, 1e-12) << c.file;
    EXPECT_NEAR(sd, fresh.stdDev, 1e-12) << c.file;
    double low = 0, high = 0;
    int bins = 0;
    GUIntBig* counts = nullptr;
    // Again without force: GDAL returns CE_None only if a histogram is at hand, and does not build
    // one from the cells for this call.
    ASSERT_EQ(band->GetDefaultHistogram(&low, &high, &bins, &counts, false, nullptr, nullptr), CE_None) << c.file;
    EXPECT_EQ(std::vector<uint64_t>(counts, counts + bins), fresh.histogram) << c.file;
    // GDAL allocated the array and leaves it to the caller, so it is freed with GDAL's own
    // function, after the counts were copied into the vector for the comparison.
    VSIFree(counts);
    EXPECT_NEAR(low, fresh.histMin, 1e-12) << c.file;
    EXPECT_NEAR(high, fresh.histMax, 1e-12) << c.file;
  }
}

TEST_F(RasterToolCommands, ShannonAndInvertRunsOnRastersSmallerThanTheirRadius) {
  const std::string shannon = Click<frmLayerID>("cmdShannon", "frmLayerID", [&](auto& d, auto& a) {
    a.Pick(d.lbxLayers, "values");
    a.SetText(d.txtCells, "50000");  // far past the diagonal: neither a huge table nor a stall
    a.Check(d.chkNull, true);
    a.Pick(d.cbxFormat, "Imagine Image");
    a.SetText(d.txtOutput, dir_ / "div.img");
    a.Press(d.cmdOK);
  });
  // The report repeats the radius as typed, not cut down to the size of the raster.
  EXPECT_NE(shannon.find(" --> Circular Neighborhood Radius: 50000 cells...\r\n --> Filename: div.img\r\n"),
            std::string::npos)
      << shannon;
  EXPECT_EQ(Calls("UpdateDocument"), 1u);
  // Every cell is within the radius of an edge: all NoData, and a full raster.
  const auto cells = fixtures::ReadBand(dir_ / "div.img");
  // The raster has 12 cells, and ReadBand gives the stored -9999 as it stands.
  EXPECT_EQ(cells, std::vector<double>(12, -9999.0));
  // The last status text is that of the statistics, so no later step of the run may post a message
  // of its own.
  EXPECT_EQ(application_->StatusBar()->History().back(), "Calculating Raster Statistics...");

  const std::string inverted = Click<frmInvertRaster>("cmdInvert", "frmInvertRaster", [&](auto& d, auto& a) {
    a.Pick(d.cbxLayers, "values");
    a.SetText(d.txtAdd, "2");
    a.Pick(d.cbxFormat, "TIFF File");
    a.SetText(d.txtOutput, dir_ / "inv");
    a.Press(d.cmdOK);
  });
  EXPECT_NE(inverted.find("Invert Raster Function Complete:\r\n"), std::string::npos);
  EXPECT_NE(inverted.find(" --> Value added to each cell before inversion = 2\r\n"), std::string::npos) << inverted;
  // The 2 is added before the inversion, so a cell of 2 becomes 1 / (2 + 2) = 0.25. The output was
  // typed as inv, and the TIFF format added the extension.
  EXPECT_EQ(fixtures::ReadBand(dir_ / "inv.tif"), std::vector<double>(12, 0.25));
  // The invert command ends once its request is cleared.
  EXPECT_FALSE(extension_->frmInvertReturn());
  // Unlike the density and Shannon runs, a finished invert run makes no UpdateDocument call, and
  // it calls EndCommand just once.
  EXPECT_EQ(Calls("UpdateDocument"), 0u);
  EXPECT_EQ(Calls("EndCommand"), 1u);
  EXPECT_EQ(TopLayer()->Name(), "inv");
}

TEST_F(RasterToolCommands, FailedRunsReportLeaveNoFileAndHideTheProgressBar) {
  // JPEG cannot hold the floating-point cells: OK refuses it before anything
  // is computed, and a Cancel then ends the command without a run.
  driver_->OnModal("frmInvertRaster", [&](forms::Form& f, forms::Actions& a) {
    auto& d = static_cast<frmInvertRaster&>(f);
    a.Pick(d.cbxFormat, "JPEG File");
    a.SetText(d.txtOutput, dir_ / "inv");
    // The message box is queued before the press that raises it. The refusal keeps the form open
    // with the focus on the format list, so Cancel still has something to close.
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Output Format:");
    a.Press(d.cmdOK);
    EXPECT_TRUE(FocusWentTo("frmInvertRaster.cbxFormat"));
    a.Press(d.cmdCancel);
  });
  // OnClick is called directly because Click would also register a report handler, which would
  // stay pending here as no report comes up.
  Command("cmdInvert")->OnClick();
  EXPECT_EQ(driver_->PendingCount(), 0u) << "no report was shown";
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "inv.jpg"));
  EXPECT_FALSE(extension_->frmInvertReturn());

  // JPEG 2000 stores no floating-point cells either: refused at OK the same
  // way.
  driver_->OnModal("frmLayerID", [&](forms::Form& f, forms::Actions& a) {
    auto& d = static_cast<frmLayerID&>(f);
    a.Pick(d.lbxLayers, 0);
    a.Pick(d.cbxFormat, "JPEG 2000 File");
    a.SetText(d.txtOutput, dir_ / "div");
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Output Format:");
    a.Press(d.cmdOK);
    EXPECT_TRUE(FocusWentTo("frmLayerID.cbxFormat"));
    a.Press(d.cmdCancel);
  });
  Command("cmdShannon")->OnClick();
  EXPECT_TRUE(ErrorReports().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "div.jp2"));

  // An error once the output is written (here: building the ramp) deletes
  // it, and the output the user agreed to replace is back as it was.
  fixtures::RasterSpec spec;
  spec.width = spec.height = 2;
  // Four different values, so that the check at the end can tell the restored file from a newly
  // computed one.
  fixtures::WriteFloatTiff(dir_ / "dens.tif", spec, {9, 8, 7, 6});
  // With no fractions at all the first draw throws. The draw happens when the ramp is built, after
  // the cells are written, which puts the failure at exactly that stage.
  os::SetRandom(std::make_shared<FixedRandom>(std::vector<double>{}));
  const std::string report = Click<frmDensityRaster>("cmdDensity", "frmDensityRaster", [&](auto& d, auto& a) {
    a.Pick(d.lbxLayers, 0);
    a.Pick(d.lbxFields, "Value");
    a.Pick(d.cbxValue, "3");
    a.Pick(d.cbxFormat, "TIFF File");
    a.SetText(d.txtOutput, dir_ / "dens");
    // The first OK asks whether to replace the file, confirms that it is gone and leaves the
    // dialog open; it takes the second OK to start the run. The boxes are answered in the order
    // they are queued.
    driver_->ExpectMessageBox(forms::vbYes, "File Exists:");
    driver_->ExpectMessageBox(forms::vbOK, "File Deleted...");
    a.Press(d.cmdOK);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "dens.tif"));
    a.Press(d.cmdOK);
  });
  // A failed run still shows the report dialog, with this text alone in place of the parameters.
  EXPECT_EQ(report, "Function failed...");
  ASSERT_EQ(ErrorReports().size(), 1u);
  EXPECT_NE(ErrorReports()[0].find("CreateDensityRaster Quarn_Functions"), std::string::npos) << ErrorReports()[0];
  EXPECT_EQ(fixtures::ReadBand(dir_ / "dens.tif"), (std::vector<double>{9, 8, 7, 6}));
  // No name with a leading dot may be left in the folder, so a working copy kept under such a name
  // has to go on the failure path too.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  EXPECT_FALSE(application_->StatusBar()->ProgressBar()->Visible());
  EXPECT_EQ(TopLayer()->Name(), "classes") << "no layer was added";
  // The failed run still ends in one UpdateDocument call, as the successful density run does.
  EXPECT_EQ(Calls("UpdateDocument"), 1u);
}

}  // namespace
}  // namespace quarnel
