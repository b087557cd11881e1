// The termini dialog and command through the test driver: the lists from a
// map of one- and three-band rasters, polygon layers of one, two and three
// features, a point layer and an invalid layer; the preselection and the
// remembered settings; OK's refusals in order with their focus, the existing
// output asked about both ways, the request and the settings it stores;
// browse, Manual, Cancel and the close box; the command's frame on both paths.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/forms/MessageBox.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/Protocol.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/os/Files.h"
#include "shell/clsExtension.h"
#include "tests/tools/support/FakeUserManual.h"
#include "tests/tools/support/TerrainDialogSession.h"
#include "tools/dova_zezars/TerminiRequest.h"
#include "tools/dova_zezars/frmIdentifyTermini.h"
#include "ui/report/frmReportDialog.h"

namespace quarnel {
namespace {

using PolygonRing = std::vector<std::array<double, 2>>;
// The upper left corner of the rasters. With 8 rows of 10 the lower edge lies at 4000000.
constexpr double kX0 = 500000, kY0 = 4000080;

// The first corner comes again at the end, since a polygon ring has to be closed: four corners
// give five points.
PolygonRing RectRing(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Drives frmIdentifyTermini inside a started host, with the test driver standing in for the user.
// SetUp writes the data, builds a map document and starts the host; a test then passes Show a
// callback that works the controls and must end the dialog with OK, Cancel or the close box.
// Message boxes, file dialogs and other modal forms have to be queued with the driver before the
// press that brings them up. After the dialog, the outcome is read from the extension:
// ShouldContinue, the stored request and the remembered settings.
class TerminiDialog : public TerrainDialogSession {
 protected:
  void SetUp() override {
    fixtures::RasterSpec spec;
    spec.width = 12;
    spec.height = 8;
    spec.geotransform = {kX0, 10, 0, kY0, 0, -10};
    fixtures::WriteFloatTiff(dir_ / "one.tif", spec, std::vector<float>(96, 9.0f));
    // This file has to exist while the map document is made, so that a layer can be added for it;
    // it is removed just before the host opens the map.
    fixtures::WriteFloatTiff(dir_ / "gone.tif", spec, std::vector<float>(96, 9.0f));
    spec.bands = 3;
    fixtures::WriteFloatTiff(dir_ / "dem.tif", spec, std::vector<float>(288, 1.0f));
    const PolygonRing left = RectRing(kX0, kY0 - 80, kX0 + 60, kY0),
                      right = RectRing(kX0 + 60, kY0 - 80, kX0 + 120, kY0);
    // Writes count features that take the left and right rectangle in turn, numbered from 1. For
    // count 3 that is left, right, left.
    auto polygons = [&](const std::string& file, int count) {
      std::vector<std::vector<PolygonRing>> shapes;
      std::vector<std::vector<fixtures::FieldValue>> rows;
      for (int i = 0; i < count; ++i) {
        shapes.push_back({i % 2 ? right : left});
        rows.push_back({i + 1});
      }
      fixtures::WritePolygonShapefile(dir_ / file, shapes, {{"Block", fixtures::FieldSpec::Integer}}, rows);
    };
    polygons("single.shp", 1);
    polygons("blocks.shp", 2);
    polygons("triple.shp", 3);
    polygons("blocks2.shp", 2);
    // Two points, so that this layer has the right number of features and can be left out of the
    // list only for its geometry.
    fixtures::WritePointShapefile(dir_ / "points.shp", {{kX0 + 5, kY0 - 5}, {kX0 + 15, kY0 - 5}},
                                  {{"Id", fixtures::FieldSpec::Integer}}, {{1}, {2}});
    std::string made = std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host new " + dir_ / "map.json";
    // The tests rely on the order given here and in the next line: the lists show dem before one
    // and blocks before blocks2, and the first entry is the default choice.
    for (const char* r : {"dem.tif", "gone.tif", "one.tif"}) made += " --raster " + dir_ / r;
    for (const char* f : {"single.shp", "blocks.shp", "points.shp", "triple.shp", "blocks2.shp"})
      made += " --features " + dir_ / f;
    ASSERT_EQ(std::system((made + " > /dev/null").c_str()), 0);
    std::filesystem::remove(dir_ / "gone.tif");  // its layer is invalid
    StartHost(dir_ / "map.json");
  }

  std::shared_ptr<host::Layer> Layer(const std::string& name) const {
    for (const auto& layer : context_.Document->FocusMap()->Layers(true))
      if (layer->Name() == name) return layer;
    return nullptr;
  }
  template <class List>
  static std::vector<std::string> Entries(List& list) {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < list.ListCount(); ++i) entries.push_back(list.List(i));
    return entries;
  }
  // The dialog runs to its end inside this call. The check after it fails when a queued message
  // box or file dialog never appeared.
  void Show(const std::function<void(frmIdentifyTermini&, forms::Actions&)>& act) {
    ShowDialog<frmIdentifyTermini>("frmIdentifyTermini", act);
    EXPECT_EQ(driver_->PendingCount(), 0u);
  }
  // Searches the whole transcript, so an earlier focus on the same control also counts until
  // ClearTranscript is called.
  bool FocusWentTo(const std::string& control) const {
    return driver_->TranscriptHas("focus frmIdentifyTermini." + control);
  }
  // Counts what the log holds since it was last cleared, so clear it before the action to be
  // measured.
  size_t Calls(const std::string& call) { return application_->Log().Count(call); }

  // The library folder (the first proposed output goes there) with its manual.
  FakeUserManual manual_;
  // Bound to a member of manual_, which therefore has to be declared first.
  const fixtures::TempDir& library_ = manual_.library;
};

TEST_F(TerminiDialog, ListsTheBandsAndTheTwoFeaturePolygonLayersAndPreselectsTheSelectedLayer) {
  struct Case {
    const char* selected;  // in the table of contents
    const char* band;
    const char* blocks;
  };
  // Selecting the three-band raster picks its last band, Band 3, while with no raster selected the
  // choice is Band 1. A single-band raster is listed by its plain name. Selecting blocks2 changes
  // the polygon choice and leaves the raster at its default.
  const Case cases[] = {{nullptr, "dem [Band 1]", "blocks"},
                        {"dem", "dem [Band 3]", "blocks"},
                        {"one", "one", "blocks"},
                        {"blocks2", "dem [Band 1]", "blocks2"}};
  for (const auto& c : cases) {
    context_.Document->SetSelectedItem(c.selected ? Layer(c.selected) : nullptr);
    Show([&](frmIdentifyTermini& d, forms::Actions& a) {
      EXPECT_EQ(d.Caption(), " Identify Termini Polygons:");
      EXPECT_EQ(Entries(d.cbxLayers),
                (std::vector<std::string>{"dem [Band 1]", "dem [Band 2]", "dem [Band 3]", "one"}));
      EXPECT_EQ(Entries(d.cbxPolygons), (std::vector<std::string>{"blocks", "blocks2"}));
      EXPECT_EQ(d.cbxLayers.Text(), c.band);
      EXPECT_EQ(d.cbxPolygons.Text(), c.blocks);
      EXPECT_TRUE(d.cmdOK.Enabled());
      EXPECT_FALSE(extension_->ShouldContinue());
      a.Press(d.cmdCancel);
    });
  }
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(TerminiDialog, WithoutBandsOrBlockLayersNothingCanBeChosen) {
  auto map = context_.Document->FocusMap();
  std::vector<std::shared_ptr<host::Layer>> rasters, blocks;
  // The pointers are fetched before anything is deleted: they keep the layers alive so that
  // restore can add them back. The invalid layer gone is included so that the map has no raster
  // layer at all.
  for (const char* n : {"dem", "one", "gone"}) rasters.push_back(Layer(n));
  for (const char* n : {"blocks", "blocks2"}) blocks.push_back(Layer(n));
  auto remove = [&](const std::vector<std::shared_ptr<host::Layer>>& layers) {
    for (const auto& l : layers) map->DeleteLayer(l);
  };
  auto restore = [&](const std::vector<std::shared_ptr<host::Layer>>& layers) {
    for (const auto& l : layers) map->AddLayer(l);
  };
  // Rasters but no layer of two polygons: the placeholder alone, selected.
  remove(blocks);
  Show([&](frmIdentifyTermini& d, forms::Actions& a) {
    EXPECT_EQ(Entries(d.cbxPolygons), std::vector<std::string>{"<-- No 2-Polygon Feature Layers Found -->"});
    EXPECT_EQ(d.cbxPolygons.ListIndex(), 0);
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Close(d);
  });
  // Polygon layers but no raster: nothing selected in the empty list.
  restore(blocks);
  remove(rasters);
  Show([&](frmIdentifyTermini& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxLayers.ListCount(), 0);
    EXPECT_EQ(d.cbxLayers.ListIndex(), -1);
    EXPECT_EQ(d.cbxPolygons.ListCount(), 2);
    EXPECT_EQ(d.cbxPolygons.ListIndex(), 0);
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Close(d);
  });
  // No raster and no polygon layer: both lists empty, no placeholder.
  remove(blocks);
  // These two were never listed, but their presence is what brought up the placeholder; with them
  // gone the list is empty, although the point layer is still in the map.
  for (const char* n : {"single", "triple"}) map->DeleteLayer(Layer(n));
  Show([&](frmIdentifyTermini& d, forms::Actions& a) {
    EXPECT_EQ(d.cbxLayers.ListCount(), 0);
    EXPECT_EQ(d.cbxPolygons.ListCount(), 0);
    EXPECT_FALSE(d.cmdOK.Enabled());
    a.Close(d);
  });
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(TerminiDialog, OpensWithTheRememberedSettingsOrTheDefaults) {
  // First use: 50, 0 and a free name in the map document's folder, never
  // in the program's own.
  std::ofstream(dir_ / "Termini.shp") << "taken";
  Show([&](frmIdentifyTermini& d, forms::Actions& a) {
    EXPECT_EQ(d.txtThreshold.Text(), "50");
    EXPECT_EQ(d.txtDataThreshold.Text(), "0");
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "Termini_2.shp");
    EXPECT_EQ(d.txtOutput.SelStart(), static_cast<int32_t>(d.txtOutput.Text().size()));
    EXPECT_NE(d.txtMessage.TextRTF().find("\\u8805?"), std::string::npos);
    // The boxes take only what they are meant to hold.
    a.SetText(d.txtThreshold, "");
    EXPECT_FALSE(d.cmdOK.Enabled());
    // Type goes key by key through the box's filter, unlike SetText: the letter and the point are
    // dropped and 15 remains.
    a.Type(d.txtThreshold, "1a.5");
    EXPECT_EQ(d.txtThreshold.Text(), "15");
    a.SetText(d.txtDataThreshold, "");
    EXPECT_TRUE(d.cmdOK.Enabled());  // an empty analysis threshold is OK's to refuse
    // Here the point is allowed and the minus, typed last, moves to the front; the x is dropped.
    a.Type(d.txtDataThreshold, "2x.5-");
    EXPECT_EQ(d.txtDataThreshold.Text(), "-2.5");
    a.Close(d);
  });
  extension_->SetfrmTerminiThreshold(25);
  extension_->SetfrmTerminiDataThresholdDouble(1.25);
  std::filesystem::create_directories(dir_ / "kept");
  extension_->SetfrmTerminiFolderPath(dir_ / "kept");
  Show([&](frmIdentifyTermini& d, forms::Actions& a) {
    EXPECT_EQ(d.txtThreshold.Text(), "25");
    EXPECT_EQ(d.txtDataThreshold.Text(), "1.25");
    // The remembered folder wins over the map document's folder, and as it is empty the plain name
    // is free.
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "kept/Termini.shp");
    a.Close(d);
  });
  EXPECT_FALSE(extension_->frmTerminiResponse());
}

TEST_F(TerminiDialog, OkRefusesInOrderAsksAboutAnExistingOutputAndStoresTheRequest) {
  // The dot inside the name checks that just the last extension is cut off: a.b.shp has the base
  // name a.b.
  fixtures::WritePolygonShapefile(dir_ / "a.b.shp", {{RectRing(0, 0, 1, 1)}}, {{"Id", fixtures::FieldSpec::Integer}},
                                  {{1}});
  Show([&](frmIdentifyTermini& d, forms::Actions& a) {
    a.Pick(d.cbxLayers, "dem [Band 2]");
    a.Pick(d.cbxPolygons, "blocks2");
    // Size, output and analysis threshold are all wrong at once, so the order in which OK
    // complains shows the order of its checks. Each is put right only after its own refusal.
    a.SetText(d.txtThreshold, "x");
    a.SetText(d.txtOutput, dir_ / "missing/Termini.shp");
    a.SetText(d.txtDataThreshold, "");
    const std::pair<const char*, const char*> refusals[] = {
        {"Invalid Size Threshold Value:", "txtThreshold"},  // not a number
        {"Invalid Size Threshold Value:", "txtThreshold"},  // 99.5 is 100
        {"Failed to Create Shapefile:", "txtOutput"},
        {"Invalid Analysis Layer Threshold Value:", "txtDataThreshold"},
    };
    // Entry i goes in after refusal i. The x gives way to 99.5, which rounds to 100 and is refused
    // again; 12.5 rounds to 12 and passes. The third entry is unused because the output path has
    // to be built from dir_.
    const char* fixes[] = {"99.5", "12.5", "", "2.5"};
    for (size_t i = 0; i < std::size(refusals); ++i) {
      driver_->ExpectMessageBox(forms::vbOK, refusals[i].first);
      a.Press(d.cmdOK);
      EXPECT_TRUE(FocusWentTo(refusals[i].second)) << refusals[i].first;
      driver_->ClearTranscript();
      if (i < 2) a.SetText(d.txtThreshold, fixes[i]);
      if (i == 2) a.SetText(d.txtOutput, dir_ / "a.b.shp");
      if (i == 3) a.SetText(d.txtDataThreshold, fixes[i]);
    }
    EXPECT_EQ(driver_->MessageBoxes()[2].prompt,
              "Unable to create Termini shapefile:\r\n" + dir_ / "missing" + " is not a valid workspace...");
    // None of the four refused presses has stored the analysis threshold; the setting still has
    // its first value.
    EXPECT_EQ(extension_->frmTerminiDataThresholdDouble(), 0);
    // The existing output: No keeps it, Yes deletes it and the dialog stays.
    driver_->ExpectMessageBox(forms::vbNo, "File Exists:");
    a.Press(d.cmdOK);
    EXPECT_EQ(driver_->MessageBoxes().back().prompt,
              "'a.b' Already exists!\r\nWould you like this tool to attempt to delete the existing file?");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "a.b.shp"));
    EXPECT_EQ(extension_->frmTerminiDataThresholdDouble(), 2.5);  // written before the question
    // Yes takes two boxes, the question and the confirmation, and deletes the file without
    // accepting the input. It takes one more press of OK, now that the name is free, to store the
    // request and close.
    driver_->ExpectMessageBox(forms::vbYes, "File Exists:");
    driver_->ExpectMessageBox(forms::vbOK, "File Deleted...");
    a.Press(d.cmdOK);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a.b.shp"));
    EXPECT_FALSE(extension_->ShouldContinue());
    a.Press(d.cmdOK);
  });
  ASSERT_TRUE(extension_->ShouldContinue());
  auto r = extension_->frmTerminiResponse();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Band->Index(), 1);
  EXPECT_EQ(r->BandText, "dem [Band 2]");
  EXPECT_EQ(r->BlockLayer, Layer("blocks2"));
  EXPECT_EQ(r->BlockLayerName, "blocks2");
  EXPECT_EQ(r->SizeThreshold, 12);  // 12.5 goes to the even neighbour
  EXPECT_EQ(r->OutputPath, dir_ / "a.b.shp");
  ASSERT_TRUE(r->OutputFolder);
  EXPECT_EQ(r->OutputFolderPath, dir_.path());
  EXPECT_EQ(r->OutputBaseName, "a.b");
  EXPECT_EQ(r->DataThreshold, 2.5);
  EXPECT_EQ(extension_->frmTerminiThreshold(), 12);
  EXPECT_EQ(extension_->frmTerminiFolderPath(), dir_.path());
  EXPECT_TRUE(ErrorReports().empty());
}

// An existing output the user may not delete: the dialog says so, keeps the
// file and stays open for another name.
TEST_F(TerminiDialog, AnOutputThatCannotBeDeletedIsKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may delete any file: nothing here can refuse the delete";
  os::CreateFolder(dir_ / "locked");
  fixtures::WritePolygonShapefile(dir_ / "locked/kept.shp", {{RectRing(0, 0, 1, 1)}},
                                  {{"Id", fixtures::FieldSpec::Integer}}, {{1}});
  // Deleting a file needs write permission on its folder, not on the file, so the folder is made
  // read-only. The mode goes back to 0755 after the dialog, so the folder can be cleared away at
  // the end.
  ASSERT_EQ(::chmod((dir_ / "locked").c_str(), 0555), 0);
  Show([&](frmIdentifyTermini& d, forms::Actions& a) {
    a.Pick(d.cbxLayers, "one");
    a.Pick(d.cbxPolygons, "blocks");
    a.SetText(d.txtDataThreshold, "5");
    a.SetText(d.txtOutput, dir_ / "locked/kept.shp");
    driver_->ExpectMessageBox(forms::vbYes, "File Exists:");
    driver_->ExpectMessageBox(forms::vbOK, "");
    a.Press(d.cmdOK);
    EXPECT_EQ(driver_->MessageBoxes().back().prompt,
              "Unable to delete 'kept'...\r\nPlease delete this file manually before attempting to create a new "
              "shapefile with this name.");
    EXPECT_TRUE(FocusWentTo("txtOutput"));
    EXPECT_FALSE(extension_->ShouldContinue());
    a.Close(d);
  });
  ::chmod((dir_ / "locked").c_str(), 0755);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "locked/kept.shp"));
  EXPECT_FALSE(extension_->frmTerminiResponse());
}

TEST_F(TerminiDialog, BrowseManualAndTheTwoWaysOut) {
  extension_->SetfrmTerminiFolderPath(dir_.path());
  Show([&](frmIdentifyTermini& d, forms::Actions& a) {
    driver_->ExpectFileDialog({false, ""});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "Termini.shp");
    driver_->ExpectFileDialog({true, dir_ / "chosen.shp"});
    a.Press(d.cmdGetWorkspace);
    EXPECT_EQ(d.txtOutput.Text(), dir_ / "chosen.shp");
    EXPECT_EQ(d.cdlg.DialogTitle(), "Save Termini Polygon Shapefile:");
    EXPECT_EQ(d.cdlg.Filter(), "Shapefiles (*.shp)|*.shp");
    // Manual leaves the dialog open, which is why Cancel can still be pressed afterwards.
    a.Press(d.cmdManual);
    a.Press(d.cmdCancel);
  });
  EXPECT_EQ(manual_.opened, std::vector<std::string>{manual_.Path()});
  EXPECT_FALSE(extension_->ShouldContinue());
  EXPECT_FALSE(extension_->frmTerminiResponse());
}

TEST_F(TerminiDialog, TheCommandRunsTheDialogTheComputationAndTheViewer) {
  auto command = host::Query<host::ICommand>(registry_->Create("Quarnel.cmdTermini"));
  // This gives the command its application and so has to come before OnClick.
  command->OnCreate(application_);
  EXPECT_EQ(command->Name(), "Dova_Zezar_Termini");
  EXPECT_EQ(command->Caption(), "Identify &Termini Polygons...");
  EXPECT_EQ(command->Tooltip(), "");
  EXPECT_EQ(command->Message(), "Identify Land Facet Termini polygons located in both Wildland Block polygons...");
  EXPECT_EQ(command->Category(), "Brimwold Tools");
  EXPECT_NE(command->Bitmap(), 0);

  // Closed: the frame's calls, no computation, no viewer.
  driver_->OnModal("frmIdentifyTermini", [](forms::Form& f, forms::Actions& a) { a.Close(f); });
  application_->Log().Clear();
  command->OnClick();
  EXPECT_EQ(Calls("PartialRefresh"), 1u);
  EXPECT_EQ(Calls("EndCommand"), 1u);
  EXPECT_EQ(Calls("UpdateDocument"), 0u);

  // A run: the report in the viewer, the request cleared, the document updated.
  extension_->SetfrmTerminiFolderPath(dir_.path());
  driver_->OnModal("frmIdentifyTermini", [](forms::Form& f, forms::Actions& a) {
    auto& d = static_cast<frmIdentifyTermini&>(f);
    // Every cell of one is 9, above the threshold of 5, so each block is filled by a single group
    // of 6 x 8 = 48 cells and there is something to write. The block layer is not picked: blocks,
    // first in the list, is preselected.
    a.Pick(d.cbxLayers, "one");
    a.SetText(d.txtDataThreshold, "5");
    a.Press(d.cmdOK);
  });
  std::string report;
  // Queued before the click because OnClick brings up both forms, the dialog and then the viewer.
  // The text is copied out while the viewer exists.
  driver_->OnModal("frmReportDialog", [&](forms::Form& f, forms::Actions& a) {
    report = static_cast<frmReportDialog&>(f).txtReport.Text();
    a.Press(static_cast<frmReportDialog&>(f).cmdOK);
  });
  application_->Log().Clear();
  command->OnClick();
  EXPECT_EQ(driver_->PendingCount(), 0u);
  EXPECT_NE(report.find("-- Land Facet Termini Analysis Complete --"), std::string::npos) << report;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Termini.shp"));
  EXPECT_FALSE(extension_->frmTerminiResponse());
  EXPECT_EQ(Calls("PartialRefresh"), 1u);
  // A finished run calls EndCommand once more than a closed dialog does, and of the two only the
  // run updates the document.
  EXPECT_EQ(Calls("EndCommand"), 2u);
  EXPECT_EQ(Calls("UpdateDocument"), 1u);
  EXPECT_TRUE(ErrorReports().empty());
}

}  // namespace
}  // namespace quarnel
