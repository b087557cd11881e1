// The TPI dialog through the test driver: what it shows when it opens, and
// each refusal of its OK button in the order the checks run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "common/ErrorHandling.h"
#include "platform/forms/Driver.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/analysis/Neighborhood.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "shell/ClassRegistration.h"
#include "shell/clsExtension.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/tools/support/TerrainDialogSession.h"
#include "tools/tpi/TPI_Code.h"
#include "tools/tpi/frmBasicTPI.h"

namespace quarnel {
namespace {

class frmBasicTPITest : public TerrainDialogSession {
 protected:
  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = 6;
    spec.height = 5;
    spec.geotransform = {500000, 10, 0, 4000000, 0, -20};
    fixtures::WriteFloatTiff(dir_ / "dem.tif", spec, std::vector<float>(30, 100.0f));
    spec.bands = 2;
    fixtures::WriteFloatTiff(dir_ / "terrain.tif", spec, std::vector<float>(60, 5.0f));
    OpenMap({"dem.tif", "terrain.tif"});
  }

  // Shows a fresh dialog; `act` plays the user.
  void Show(const std::function<void(frmBasicTPI&, forms::Actions&)>& act) {
    ShowDialog<frmBasicTPI>("frmBasicTPI", act);
  }
};

TEST_F(frmBasicTPITest, OpensWithLayersBandsDefaultsAndOkDisabled) {
  extension_->SetShouldContinue(true);
  Show([&](frmBasicTPI& d, forms::Actions& a) {
    std::vector<std::string> entries;
    for (int i = 0; i < d.cbxLayers.ListCount(); ++i) entries.push_back(d.cbxLayers.List(i));
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "dem"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "terrain [Band 2]"), entries.end());
    EXPECT_EQ(d.cbxFormat.Text(), "ESRI GRID");
    EXPECT_EQ(d.txtOutput.Text(), dir_.path() + "/TPI");
    EXPECT_EQ(d.cbxNbrHoodType.Text(), "Circle");
    EXPECT_EQ(d.lblParam1.Caption(), "Radius =");
    EXPECT_FALSE(d.txtNbr2.Visible());
    EXPECT_FALSE(d.cmdOK.Enabled());  // the radius is empty
    a.Pick(d.cbxNbrHoodType, "Wedge");
    EXPECT_EQ(d.lblParam3.Caption(), "Wedge Radius =");
    EXPECT_TRUE(d.txtNbr3.Visible());
    a.Pick(d.cbxNbrHoodType, "Circle");
    a.Type(d.txtNbr1, "-2,5");  // neither the minus sign nor the comma gets in
    EXPECT_EQ(d.txtNbr1.Text(), "25");
    EXPECT_TRUE(d.cmdOK.Enabled());
    a.Close(d);
  });
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmTPIReturn());
}

// The layer selected in the map is preselected by its last entry (the last
// band of a many-band raster); with no raster selected, the first entry.
TEST_F(frmBasicTPITest, TheSelectedLayerIsPreselectedByItsLastEntry) {
  Show([&](frmBasicTPI& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxLayers.ListIndex(), 0);
    a.Close(d);
  });
  auto map = context_.Document->FocusMap();
  for (int32_t i = 0; i < map->LayerCount(); ++i)
    if (map->Layer(i)->Name() == "terrain") context_.Document->SetSelectedItem(map->Layer(i));
  Show([&](frmBasicTPI& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxLayers.Text(), "terrain [Band 2]");
    a.Close(d);
  });
}

// The proposed output never names an existing dataset: a grid "TPI" makes
// it "TPI_2".
TEST_F(frmBasicTPITest, TheProposedOutputAvoidsAnExistingGrid) {
  auto folder =
      host::Query<host::FolderRasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir_.path(), 0));
  auto grid = folder->CreateRasterDataset("TPI", "GRID", host::Point(0, 0), 2, 1, 1, 1, 1, host::pixel_type::Float,
                                          nullptr, true);
  auto raster = grid->CreateDefaultRaster();
  auto block = raster->CreatePixelBlock(host::PixelPair(2, 1));
  raster->Write(host::PixelPair(0, 0), *block);
  grid->Flush();
  grid.reset();
  Show([&](frmBasicTPI& d, forms::Actions& a) {
    EXPECT_EQ(d.txtOutput.Text(), dir_.path() + "/TPI_2");
    a.Close(d);
  });
}

// Browse: the name comes back cut at its last ".", a folder ending in ".gdb"
// selects "ESRI GRID", and a cancelled browse keeps the path. Each browse
// starts in the output folder while that folder is there.
TEST_F(frmBasicTPITest, BrowseSetsThePathAndAGeodatabaseSelectsEsriGrid) {
  Show([&](frmBasicTPI& d, forms::Actions& a) {
    a.Pick(d.cbxFormat, "TIFF File");
    driver_->ExpectBrowse({true, {}, dir_.path(), "my.tpi.tif", std::nullopt});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), dir_.path() + "/my.tpi");
    EXPECT_EQ(d.cbxFormat.Text(), "TIFF File");
    driver_->ExpectBrowse({true, {}, dir_ / "out.gdb", "surface", std::nullopt});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "out.gdb" + "/surface");
    EXPECT_EQ(d.cbxFormat.Text(), "ESRI GRID");
    driver_->ExpectBrowse({false, {}, "", "", std::nullopt});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "out.gdb" + "/surface");
    a.Close(d);
  });
  const auto& browses = driver_->BrowseRequests();
  ASSERT_EQ(browses.size(), 3u);
  EXPECT_EQ(browses[0].startingLocation, dir_.path());
  EXPECT_EQ(browses[1].startingLocation, dir_.path());
  EXPECT_EQ(browses[2].startingLocation, "");  // out.gdb was never made
}

TEST_F(frmBasicTPITest, OkRefusesInOrderAndWritesSettingsAsChecksPass) {
  host::FileGeodatabaseWorkspaceFactory().Create(dir_.path(), "out", nullptr, 0);
  std::ofstream(dir_ / "taken.tif") << "x";
  Show([&](frmBasicTPI& d, forms::Actions& a) {
    a.Pick(d.cbxLayers, "terrain [Band 2]");
    a.Pick(d.cbxFormat, "TIFF File");
    a.Pick(d.cbxTPIOption, "Standardized TPI");
    a.Pick(d.cbxNbrHoodType, "Annulus");
    a.SetText(d.txtNbr1, "5");
    a.SetText(d.txtNbr2, "5");

    a.SetText(d.txtOutput, dir_ / "missing/tpi");
    driver_->ExpectMessageBox(forms::vbOK, "Failed to Create Raster:");
    a.Press(d.cmdOK);
    EXPECT_EQ(extension_->TPIType(), 0);  // refused before the type is written

    a.SetText(d.txtOutput, dir_ / "out.gdb/tpi");
    driver_->ExpectMessageBox(forms::vbOK, "Workspace Specified:");
    a.Press(d.cmdOK);

    a.SetText(d.txtOutput, dir_ / "tpi");
    driver_->ExpectMessageBox(forms::vbOK, "Invalid Radius Values:");
    a.Press(d.cmdOK);
    EXPECT_EQ(extension_->TPIType(), 2);   // written before the neighbourhood checks
    EXPECT_EQ(extension_->TPIShape(), 0);  // not yet

    // The typed name has no extension, but the TIFF written would be
    // taken.tif: that is the file the overwrite offer is about.
    a.SetText(d.txtNbr2, "6");
    a.SetText(d.txtOutput, dir_ / "taken");
    driver_->ExpectMessageBox(forms::vbNo, "File Exists:");
    a.Press(d.cmdOK);
    EXPECT_EQ(extension_->TPIShape(), 2);
    EXPECT_EQ(extension_->OutputFormat(), 0);  // written only past the offer
    EXPECT_FALSE(extension_->ShouldContinue());

    a.SetText(d.txtOutput, dir_ / "fresh.tif");
    a.Press(d.cmdOK);
  });
  EXPECT_EQ(driver_->PendingCount(), 0u);
  ASSERT_TRUE(extension_->ShouldContinue());
  auto request = extension_->frmTPIReturn();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->FormatKey, "TIFF");
  EXPECT_EQ(request->OutputName, "fresh");
  EXPECT_EQ(request->FileExtension, ".tif");
  EXPECT_EQ(request->LayerText, "terrain [Band 2]");
  EXPECT_EQ(request->DEMBand->Index(), 1);
  EXPECT_EQ(request->OutputWorkspace->PathName(), dir_.path());
  EXPECT_EQ(request->NeighborhoodDescription,
            "Neighborhood = Annulus [Inner Radius = 5 cells, Outer Radius = 6 cells]");
  // Mean cell size (10 + 20) / 2 = 15.
  ASSERT_EQ(request->Neighborhood->Params().size(), 2u);
  EXPECT_NEAR(request->Neighborhood->Params()[0], 5 * 15 * 0.9999, 1e-9);
  EXPECT_NEAR(request->Neighborhood->Params()[1], 6 * 15 * 1.0001, 1e-9);
  EXPECT_EQ(extension_->DirectoryPath(), dir_.path());
  EXPECT_EQ(extension_->OutputFormat(), 2);
}

// What the chosen format cannot take is refused at OK, before anything is
// computed: a GRID name beyond its rule and a format that would damage the
// 32-bit floating-point TPI surface.
TEST_F(frmBasicTPITest, OkRefusesANameOrFormatTheSaveWouldRefuse) {
  const struct {
    const char* format;
    const char* name;
    const char* caption;
    const char* text;
    const char* focus;
  } cases[] = {
      {"ESRI GRID", "tpi_annulus_100m_std", "Invalid Output Name:",
       "'tpi_annulus_100m_std' is not a valid ESRI GRID name.\r\n\r\nAn ESRI GRID name begins with a letter and "
       "holds at most 13 letters",
       "txtOutput"},
      {"ESRI GRID", "2tpi", "Invalid Output Name:", "'2tpi' is not a valid ESRI GRID name.", "txtOutput"},
      {"JPEG File", "tpi", "Invalid Output Format:",
       "JPEG File cannot store the 32-bit floating-point cells of this raster without damaging them.\r\n\r\nPlease "
       "choose ESRI GRID, Imagine Image or TIFF File.",
       "cbxFormat"},
      {"JPEG 2000 File", "tpi", "Invalid Output Format:", "JPEG 2000 File cannot store the 32-bit floating-point",
       "cbxFormat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.name);
    Show([&](frmBasicTPI& d, forms::Actions& a) {
      a.Pick(d.cbxFormat, c.format);
      a.SetText(d.txtNbr1, "2");
      a.SetText(d.txtOutput, dir_ / c.name);
      driver_->ExpectMessageBox(forms::vbOK, c.caption);
      a.Press(d.cmdOK);
      EXPECT_TRUE(d.Visible());
      ASSERT_NE(d.ActiveControl(), nullptr);
      EXPECT_EQ(d.ActiveControl()->Name(), c.focus);
      // The name is a 13-character GRID name: accepted.
      a.Pick(d.cbxFormat, "ESRI GRID");
      a.SetText(d.txtOutput, dir_ / "tpi_annulus_1");
      a.Press(d.cmdOK);
    });
    EXPECT_EQ(driver_->PendingCount(), 0u);
    const auto& box = driver_->MessageBoxes().back();
    EXPECT_EQ(box.prompt.rfind(c.text, 0), 0u) << box.prompt;
    ASSERT_TRUE(extension_->frmTPIReturn());
    EXPECT_EQ(extension_->frmTPIReturn()->OutputName, "tpi_annulus_1");
  }
}

// A TPI dialog whose enabling check fails on demand.
class FailingCheckTPI : public frmBasicTPI {
 public:
  bool fail = false;

 protected:
  bool ExtraInputsFilled() override {
    if (fail) RaiseError(5, "The check failed");
    return true;
  }
};

// An error inside CheckEnable goes up to the handler that ran it, and the
// report names that handler.
TEST_F(frmBasicTPITest, ACheckThatFailsIsReportedUnderTheHandlerThatRanIt) {
  using Act = std::function<void(frmBasicTPI&, forms::Actions&)>;
  const std::pair<const char*, Act> cases[] = {
      {"cbxLayers_Click", [](frmBasicTPI& d, forms::Actions& a) { a.Pick(d.cbxLayers, 1); }},
      {"cbxTPIOption_Click", [](frmBasicTPI& d, forms::Actions& a) { a.Pick(d.cbxTPIOption, "Standardized TPI"); }},
      {"cbxNbrHoodType_Click", [](frmBasicTPI& d, forms::Actions& a) { a.Pick(d.cbxNbrHoodType, "Wedge"); }},
      {"cbxSizeUnits_Click", [](frmBasicTPI& d, forms::Actions& a) { a.Pick(d.cbxSizeUnits, 1); }},
      {"cbxFormat_Click", [](frmBasicTPI& d, forms::Actions& a) { a.Pick(d.cbxFormat, "TIFF File"); }},
      {"chkNull_Click", [](frmBasicTPI& d, forms::Actions& a) { a.Check(d.chkNull, true); }},
      {"txtNbr1_Change", [](frmBasicTPI& d, forms::Actions& a) { a.SetText(d.txtNbr1, "1"); }},
      {"txtNbr2_Change", [](frmBasicTPI& d, forms::Actions& a) { a.SetText(d.txtNbr2, "2"); }},
      {"txtNbr3_Change", [](frmBasicTPI& d, forms::Actions& a) { a.SetText(d.txtNbr3, "3"); }},
      {"txtOutput_Change", [](frmBasicTPI& d, forms::Actions& a) { a.SetText(d.txtOutput, "elsewhere"); }},
  };
  ShowDialog<FailingCheckTPI>("frmBasicTPI", [&](FailingCheckTPI& d, forms::Actions& a) {
    // All three boxes shown and filled, so that the check runs to its end.
    a.Pick(d.cbxNbrHoodType, "Wedge");
    for (auto* box : {&d.txtNbr1, &d.txtNbr2, &d.txtNbr3}) a.SetText(*box, "5");
    ASSERT_TRUE(ErrorReports().empty());
    d.fail = true;
    for (const auto& [handler, act] : cases) {
      SCOPED_TRACE(handler);
      const size_t before = ErrorReports().size();
      act(d, a);
      ASSERT_EQ(ErrorReports().size(), before + 1);
      const std::string& report = ErrorReports().back();
      EXPECT_NE(report.find(std::string("\t") + handler + " frmBasicTPI "), std::string::npos) << report;
      EXPECT_NE(report.find("CheckEnable frmBasicTPI"), std::string::npos) << report;
    }
    d.fail = false;
    a.Close(d);
  });
}

// Growing the dialog stretches the message and the lists, moves the
// parameter column and the buttons with the right and bottom edges, and
// leaves the left-hand labels where they were across.
TEST_F(frmBasicTPITest, ResizingFollowsTheAnchorModes) {
  Show([&](frmBasicTPI& d, forms::Actions& a) {
    struct Place {
      int32_t left, top, width, height;
    };
    auto at = [](forms::Control& c) { return Place{c.Left(), c.Top(), c.Width(), c.Height()}; };
    const Place message = at(d.txtMessage), layers = at(d.cbxLayers), type = at(d.cbxTPIOption),
                layerLabel = at(d.lblLayer), ok = at(d.cmdOK);
    d.SetWidth(d.Width() + 600);
    d.SetHeight(d.Height() + 400);
    EXPECT_EQ(at(d.txtMessage).width, message.width + 600);
    EXPECT_EQ(at(d.txtMessage).height, message.height + 400);
    EXPECT_EQ(at(d.cbxLayers).width, layers.width + 600);  // mode 3 across
    EXPECT_EQ(at(d.cbxLayers).top, layers.top + 400);      // mode 5 down
    EXPECT_EQ(at(d.cbxTPIOption).left, type.left + 600);   // mode 5 across
    EXPECT_EQ(at(d.cbxTPIOption).width, type.width);
    EXPECT_EQ(at(d.lblLayer).left, layerLabel.left);  // mode 2 across
    EXPECT_EQ(at(d.lblLayer).top, layerLabel.top + 400);
    EXPECT_EQ(at(d.cmdOK).left, ok.left + 600);
    EXPECT_EQ(at(d.cmdOK).top, ok.top + 400);
    a.Close(d);
  });
}

}  // namespace
}  // namespace quarnel
