// The termini computation in process on a small raster with blocks along
// cell edges: each case's shapefile checked by termini_reference.py (SciPy
// 8-connected labelling of the candidate cells, the polygons burnt back at
// cell centres, OGR for fields and spatial reference), the report, the layer,
// the status bar and what is left in the folder; bad input as a table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/ErrorHandling.h"
#include "common/ToolContext.h"
#include "platform/forms/Driver.h"
#include "platform/forms/TestDriver.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/ClassRegistry.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Clock.h"
#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "shell/ClassRegistration.h"
#include "shell/clsExtension.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/tools/dova_zezars/TerminiFixtures.h"
#include "tools/dova_zezars/LandFacetTermini.h"
#include "tools/dova_zezars/TerminiRequest.h"

namespace quarnel {
namespace {

using namespace termini_fixtures;

// Runs CalcLandFacetTermini directly, with no dialog, and compares what it leaves behind with the
// verdict of a separate Python script. The rasters, block shapefiles and map document are built
// once and shared, while each case starts a fresh application on that map and writes to a folder
// of its own. A case builds a TerminiRequest from layer names, passes it with the ToolContext,
// then looks at the report, the files, the top layer, the shown errors and the progress bar. The
// application must be started before a request is built, since layers are looked up in its
// document.
class TerminiComputation : public ::testing::Test {
 protected:
  // The inputs and their map document, made once for all cases.
  static void SetUpTestSuite() {
    inputs_ = new fixtures::TempDir;
    const fixtures::TempDir& in = *inputs_;
    WriteTerrain(in / "terrain.tif", kTerrain);
    WriteTerrain(in / "touching.tif", kTouching);
    const std::string left = Rect(0, 0, 6, 8), right = Rect(6, 0, 12, 8);
    // The first word of the arguments sets the spatial reference and the rest are WKT polygons.
    // The single quotes matter: the text goes through a shell, where bare parentheses and spaces
    // would break it up.
    WriteBlocks(in / "blocks.shp", "26912 '" + left + "' '" + right + "'");
    WriteBlocks(in / "swapped.shp", "26912 '" + right + "' '" + left + "'");
    // Block 1 in two parts; block 2 in longitude and latitude.
    WriteBlocks(in / "parts.shp", "26912 'MULTIPOLYGON(((" + Rect(0, 0, 3, 8).substr(9) + "," + "((" +
                                      Rect(3, 0, 6, 8).substr(9) + ")' '" + right + "'");
    WriteBlocks(in / "geographic.shp", "4326 --from 26912 '" + left + "' '" + right + "'");
    WriteBlocks(in / "three.shp", "26912 '" + left + "' '" + right + "' '" + Rect(0, 0, 1, 1) + "'");
    WriteBlocks(in / "unreferenced.shp", "0 '" + left + "' '" + right + "'");
    // The host program builds the map document from the files, so this must come after they are
    // written. The cases later find the layers by file name without extension, such as terrain.
    std::string made = std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host new " + in / "map.json";
    for (const char* r : {"terrain.tif", "touching.tif"}) made += " --raster " + in / r;
    for (const char* f : {"blocks.shp", "swapped.shp", "parts.shp", "geographic.shp", "three.shp", "unreferenced.shp"})
      made += " --features " + in / f;
    ASSERT_EQ(std::system((made + " > /dev/null").c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }

  // The order matters: the driver goes in before the application starts, the classes are
  // registered before the registry is handed to Start, and the context comes last because its
  // document and extension are taken from the running application.
  void SetUp() override {
    os::CreateFolder(Out());
    forms::SetDriver(driver_);
    // The clock stands still at this time, so a report's start and end agree and its elapsed time
    // is 0 seconds.
    driver_->Clock()->Set(os::DateTime{2024, 5, 1, 9, 0, 0});
    RegisterLibraryClasses(*registry_);
    application_->Start(registry_, *inputs_ / "map.json");
    context_ = ToolContext{application_, application_->Document(),
                           host::Query<clsExtension>(application_->FindExtension("Quarnel.clsExtension"))};
  }
  void TearDown() override {
    if (application_->Started()) application_->Shutdown();
    SetErrorDialogRegistry(nullptr);
    forms::SetDriver(nullptr);
  }

  // Gives the first layer with this name, or null when the map has none. Request dereferences the
  // raster it gets from here, so that name must be one of the map's layers.
  std::shared_ptr<host::Layer> Layer(const std::string& name) const {
    for (const auto& layer : context_.Document->FocusMap()->Layers(true))
      if (layer->Name() == name) return layer;
    return nullptr;
  }
  // Fills in by hand the fields that the dialog would store after OK. The path, folder and base
  // name describe one output and must agree: base Termini gives Termini.shp in Out().
  TerminiRequest Request(const std::string& raster, const std::string& blocks, double threshold, int32_t size,
                         const std::string& base = "Termini") const {
    TerminiRequest r;
    // Item counts from 0, so this is the first band; Check names the same band to the script as 1.
    r.Band = host::Query<host::RasterLayer>(Layer(raster))->Raster()->Item(0);
    r.BandText = raster;
    r.BlockLayer = host::Query<host::FeatureLayer>(Layer(blocks));
    r.BlockLayerName = blocks;
    r.SizeThreshold = size;
    r.OutputPath = Out() + "/" + base + ".shp";
    r.OutputFolder = host::Query<host::FeatureWorkspace>(host::ShapefileWorkspaceFactory().OpenFromFile(Out()));
    r.OutputFolderPath = Out();
    r.OutputBaseName = base;
    r.DataThreshold = threshold;
    return r;
  }
  // The reference's verdict on the output ("-": no termini anywhere).
  fixtures::CommandRun Check(const std::string& raster, const std::string& blocks, double threshold, int size,
                             const std::string& output) const {
    // Standard error is joined to the output, which puts the script's complaint into the failure
    // message of the test.
    return fixtures::RunCommand(Reference() + " check " + *inputs_ / (raster + ".tif") + " 1 " +
                                *inputs_ / (blocks + ".shp") + " " + std::to_string(threshold) + " " +
                                std::to_string(size) + " " + output + " 2>&1");
  }
  std::string Out() const { return dir_ / "out"; }
  std::vector<std::string> OutFiles() const { return os::ListEntries(Out()); }
  const std::vector<std::string>& Errors() const { return application_->ErrorDialog()->Shown(); }
  bool BarShown() const { return application_->StatusBar()->ProgressBar()->Visible(); }

  static fixtures::TempDir* inputs_;
  fixtures::TempDir dir_;
  std::shared_ptr<forms::TestDriver> driver_ = std::make_shared<forms::TestDriver>();
  std::shared_ptr<host::ClassRegistry> registry_ = std::make_shared<host::ClassRegistry>();
  std::shared_ptr<host::Application> application_ = std::make_shared<host::Application>();
  ToolContext context_;
};

fixtures::TempDir* TerminiComputation::inputs_ = nullptr;

TEST_F(TerminiComputation, TerminiAreTheEightConnectedGroupsOfTheReferenceWithTheReportAndTheLayer) {
  struct Case {
    const char* raster;
    const char* blocks;
    double threshold;
    int size;
  };
  // Strict threshold and the size rule (T = 5 cells keeps the 5-cell chain);
  // size 0 keeps all; a block of two parts; blocks in another spatial
  // reference; the blocks in the other order; a block whose candidates only
  // touch it has no termini while the other is written.
  const Case cases[] = {{"terrain", "blocks", 5, 50},     {"terrain", "blocks", 5, 0},   {"terrain", "parts", 5, 50},
                        {"terrain", "geographic", 5, 15}, {"terrain", "swapped", 5, 50}, {"touching", "blocks", 0, 0},
                        {"touching", "swapped", 0, 50}};
  int run = 0;
  for (const auto& c : cases) {
    // Each run gets its own name, Termini1 to Termini7, because the outputs and layers of earlier
    // runs stay in the folder and the map.
    const std::string base = "Termini" + std::to_string(++run);
    const std::string report = CalcLandFacetTermini(context_, Request(c.raster, c.blocks, c.threshold, c.size, base));
    EXPECT_NE(report.find("-- Land Facet Termini Analysis Complete --"), std::string::npos) << base << report;
    const auto verdict = Check(c.raster, c.blocks, c.threshold, c.size, Out() + "/" + base + ".shp");
    EXPECT_EQ(verdict.status, 0) << c.raster << " / " << c.blocks << ":\n" << verdict.output;
    auto layer = host::Query<host::FeatureLayer>(context_.Document->FocusMap()->Layer(0));
    EXPECT_EQ(layer->Name(), base);
    EXPECT_FALSE(BarShown());
  }
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  // Only the outputs: every temporary shapefile went again.
  for (const auto& name : OutFiles()) EXPECT_EQ(name.rfind("Termini", 0), 0u) << name;
}

TEST_F(TerminiComputation, TheSuccessReportUnderTheFakeClockWithEscapedValues) {
  // Braces and backslashes are control characters in RTF and must come out escaped. The base name
  // also becomes the file name, while the next line changes the band's text without touching the
  // raster.
  auto request = Request("terrain", "blocks", 5, 50, "Termini{a}");
  request.BandText = "terrain\\x";
  const std::string report = CalcLandFacetTermini(context_, request);
  const std::string folder = Out();
  // The text is compared whole, so a change in wording, fonts or line ends shows up here. The
  // value terrain\x is escaped to two backslashes, which are four in the literal.
  EXPECT_EQ(report,
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern"
            "\\fprq1\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset0 MS Sans Serif;}}\r\n"
            "\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 -- Land Facet Termini Analysis Complete --\\b0 \r\n"
            "\\par \\pard\\qc ---------------------------------- \r\n"
            "\\par\\fs16 \\pard\\b Analysis Raster = \\b0\\i terrain\\\\x \\i0 \r\n"
            "\\par\\b Analysis Layer Threshold = \\b0 5\r\n"
            "\\par\\b Wildland Block Polygon Layer = \\b0 blocks\r\n"
            "\\par\\b Size Threshold = \\b0 50%\r\n"
            "\\par\\b Output Termini Polygon Shapefile: \\b0 \r\n"
            "\\par   --> Filename = Termini\\{a\\}\r\n"
            "\\par   --> Workspace = " +
                folder +
                "\r\n"
                "\\par \r\n"
                "\\par \\pard\\qc ---------------------------------- \r\n"
                "\\par \r\n"
                "\\b\\fs14 Analysis Began:\\b0\\i    Wednesday, May 1, 2024 at 9:00:00 AM\\par\r\n"
                "\\b\\i0 Analysis Complete:\\b0\\i    Wednesday, May 1, 2024 at 9:00:00 AM\\par\r\n"
                "\\b\\i0 Time Elapsed:\\b0\\i    0 seconds...\\par\r\n"
                "\\par }\r\n");
}

TEST_F(TerminiComputation, WithoutCandidatesTheNoPolygonsReportAndNothingWritten) {
  // A temporary shapefile an earlier run left keeps its name and contents.
  std::ofstream(Out() + "/temp_polygons.shp") << "left over";
  // The comparison is strict and the highest cell value is 9, so a threshold of 9 leaves no
  // candidate in either block.
  const std::string report = CalcLandFacetTermini(context_, Request("terrain", "blocks", 9, 50));
  EXPECT_NE(report.find("-- No Density Polygons found in either Wildland Block -- "), std::string::npos) << report;
  EXPECT_EQ(Check("terrain", "blocks", 9, 50, "-").status, 0);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"temp_polygons.shp"});
  EXPECT_EQ(os::ReadFile(Out() + "/temp_polygons.shp"), "left over");
  EXPECT_FALSE(BarShown());
  EXPECT_TRUE(Errors().empty());
  // A run with output puts a feature layer on top; a raster still at index 0 shows that no layer
  // was added.
  EXPECT_EQ(host::Query<host::RasterLayer>(context_.Document->FocusMap()->Layer(0)) != nullptr, true);
}

TEST_F(TerminiComputation, BadInputIsAReportedErrorTheFailureReportAndNothingLeft) {
  struct Case {
    const char* blocks;
    const char* inReport;
  };
  const Case cases[] = {
      {"three", "holds 3 features; it must hold exactly 2"},
      {"unreferenced", "20020"},
  };
  for (const auto& c : cases) {
    // Errors pile up over the loop, so each case is measured against the count before it.
    const size_t before = Errors().size();
    const std::string report = CalcLandFacetTermini(context_, Request("terrain", c.blocks, 5, 50));
    EXPECT_NE(report.find("Termini Function Failed..."), std::string::npos) << c.blocks;
    // Fatal, because the next lines call back(), which needs a list that is not empty.
    ASSERT_EQ(Errors().size(), before + 1) << c.blocks;
    EXPECT_NE(Errors().back().find(c.inReport), std::string::npos) << Errors().back();
    EXPECT_NE(Errors().back().find("CalcLandFacetTermini"), std::string::npos);
    EXPECT_TRUE(OutFiles().empty()) << c.blocks;
    EXPECT_FALSE(BarShown()) << c.blocks;
  }
}

}  // namespace
}  // namespace quarnel
