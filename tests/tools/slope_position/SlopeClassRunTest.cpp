// Whole runs of the 3-, 4- and 6-class slope positions on a tiny DEM: the
// saved class raster, its attribute table read back through GDAL, the layer
// and its renderer, the report; and a run that fails.

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <utility>

#include "platform/forms/TestDriver.h"
#include "platform/host/analysis/Neighborhood.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/render/Renderer.h"
#include "tests/fixtures/Fixtures.h"
#include "tools/slope_position/ClassificationScheme.h"
#include "tools/slope_position/SlopeClassRaster.h"
#include "tools/tpi/TPI_Code.h"

namespace quarnel {
namespace {

// Every test starts from the same small DEM, which SetUp writes and opens. The run tests put it
// into a request with Fill, call a Create_Sample function and check the returned report, the
// raster on disk (CheckOutput) and the map's top layer (CheckLayer). The expected classes follow
// from the TPI values of Dem, the window set in Fill and the splits of the test, so changing one
// of these can change the probes. The failing runs look for one new error report, an empty map and
// no output file. One test calls MakeClassLayer directly on a table it builds.
constexpr int kSize = 9;

// A plane rising 10 per 10-m cell eastwards (45 degrees, TPI 0 inside) with
// a peak at row 2, column 2 (TPI 80, its western neighbour -10) and a pit at
// row 6, column 6 (TPI -80, its eastern neighbour 10), over a 3 x 3 window.
std::vector<float> Dem() {
  std::vector<float> z(kSize * kSize);
  for (int r = 0; r < kSize; ++r)
    for (int c = 0; c < kSize; ++c) z[r * kSize + c] = 10.0f * c;
  // The window mean includes the centre cell. At the peak it is 20 + 90 / 9 = 30 against a height
  // of 110, so TPI 80; one cell west it is 10 + 10 = 20 against 10, so -10.
  z[2 * kSize + 2] += 90.0f;
  // The pit mirrors the peak: height 60 - 90 = -30, mean 60 - 10 = 50, TPI -80. No 3 x 3 window
  // holds both cells, so the two do not disturb each other.
  z[6 * kSize + 6] -= 90.0f;
  return z;
}

// Row and column count from 0 at the top left; expected is a class number, counted from 1.
struct Probe {
  int row, col, expected;
};

// GoogleTest makes a new fixture object for each test, so the driver's error reports and the map's
// layers do not carry over from one test to the next.
class SlopeClassRun : public testing::Test {
 protected:
  void SetUp() override {
    forms::SetDriver(driver);
    fixtures::RasterSpec spec;
    spec.width = spec.height = kSize;
    spec.geotransform = {500000, 10, 0, 4000000, 0, -10};
    spec.bands = 2;
    // Band 1 is a flat decoy; the DEM is band 2, the band the user chose.
    std::vector<float> cells(kSize * kSize, 0.0f);
    const auto dem = Dem();
    // The bands follow one another in the vector: 81 zeros, then the 81 DEM cells.
    cells.insert(cells.end(), dem.begin(), dem.end());
    fixtures::WriteFloatTiff(dir / "dem.tif", spec, cells);
    // The workspace is the folder that holds dem.tif, and Fill also names it as the output
    // workspace, so results land beside the input.
    workspace = host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path());
    demDataset = host::Query<host::RasterWorkspace>(workspace)->OpenRasterDataset("dem.tif");
  }
  // SetDriver keeps the driver outside the fixture, so it is taken back here before the fixture
  // object goes away.
  void TearDown() override { forms::SetDriver(nullptr); }

  // Sets what the slope position requests share with a plain TPI request. The caller still has to
  // set the splits and the scheme text, and the class names where the defaults are not wanted.
  void Fill(TPIRequest& r, const std::string& name, const std::string& key, const std::string& extension) {
    // Items count from 0, so this is band 2. A run that used band 1 would find TPI 0 everywhere
    // and fail the peak and pit probes.
    r.DEMBand = demDataset->Item(1);
    r.FormatKey = key;
    r.FormatName = key + " format";
    r.OutputName = name;
    r.OutputWorkspace = workspace;
    r.FileExtension = extension;
    r.LayerText = "dem.tif";
    r.TPIType = "TPI";
    r.Neighborhood = std::make_shared<host::Neighborhood>();
    // Three 10-m cells and a small excess, in map units. It must keep giving the 3 x 3 window on
    // which the TPI values at Dem are based.
    r.Neighborhood->SetRectangle(30.003, 30.003, host::neighborhood_units::MapUnits);
    r.NeighborhoodDescription = "Neighborhood = Rectangle [Width = 3 cells, Height = 3 cells]";
    // The cells along the raster's edge, whose windows are incomplete, are not to be dropped for
    // that reason; the 3-class test looks for this setting as FALSE in the report.
    r.ExcludeIfAnyNull = false;
  }

  // The saved raster and its attribute table through GDAL: the probes' classes,
  // one row per value present with its cell count and its class name.
  void CheckOutput(const std::string& file, const std::vector<std::string>& names, const std::vector<Probe>& probes) {
    // Opening through a workspace commits the table edits still pending on
    // the dataset the map's layer holds.
    host::Query<host::RasterWorkspace>(workspace)->OpenRasterDataset(file);
    GDALAllRegister();
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir / file).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    // A failed ASSERT leaves this helper only, not the test that called it; the test goes on to
    // its next check.
    ASSERT_TRUE(ds) << file;
    GDALRasterBand* band = ds->GetRasterBand(1);
    // The exact cell type is left open because it varies with the format; a floating-point raster
    // would fail.
    EXPECT_TRUE(GDALDataTypeIsInteger(band->GetRasterDataType()));
    int hasNoData = 0;
    const double noData = band->GetNoDataValue(&hasNoData);
    std::vector<double> cells(kSize * kSize);
    ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, kSize, kSize, cells.data(), kSize, kSize, GDT_Float64, 0, 0), CE_None);
    for (const auto& p : probes)
      EXPECT_EQ(cells[p.row * kSize + p.col], p.expected) << "row " << p.row << ", column " << p.col;
    // Counted from the cells themselves, without NoData, as an independent figure to hold against
    // the table's counts.
    std::map<int, int> counts;
    for (double v : cells)
      if (!hasNoData || v != noData) ++counts[static_cast<int>(v)];

    // The table belongs to the band, so it is not freed here and is valid only while ds is open.
    GDALRasterAttributeTable* rat = band->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    int valueCol = -1, countCol = -1, nameCol = -1;
    for (int k = 0; k < rat->GetColumnCount(); ++k) {
      const std::string col = rat->GetNameOfCol(k);
      // EQUAL ignores case, so VALUE is found as well. Class_Name has to match exactly, since
      // CheckLayer expects the renderer to use that spelling.
      if (EQUAL(col.c_str(), "Value")) valueCol = k;
      if (col == "Class_Name") nameCol = k;
    }
    // Counts are the pixel-count column, whatever the format names it.
    countCol = rat->GetColOfUsage(GFU_PixelCount);
    ASSERT_GE(valueCol, 0);
    ASSERT_GE(countCol, 0);
    ASSERT_GE(nameCol, 0);
    EXPECT_EQ(rat->GetTypeOfCol(nameCol), GFT_String);
    std::map<int, int> ratCounts;
    for (int row = 0; row < rat->GetRowCount(); ++row) {
      const int value = rat->GetValueAsInt(row, valueCol);
      ratCounts[value] = rat->GetValueAsInt(row, countCol);
      // This has to come before the lookup below, which would read outside names for a value of 0
      // or one past the last class. Class 1 is names[0].
      ASSERT_TRUE(value >= 1 && value <= static_cast<int>(names.size())) << value;
      EXPECT_EQ(std::string(rat->GetValueAsString(row, nameCol)), names[value - 1]);
    }
    // Comparing whole maps works both ways: a class present in the raster but without a row fails,
    // and so does a row with count 0 for a class that no cell has.
    EXPECT_EQ(ratCounts, counts);
  }

  // The layer on top of the focus map, drawn by class name.
  void CheckLayer(const std::string& name, const std::vector<std::string>& names, const std::vector<int32_t>& colors) {
    // Layer 0 is the top of the map, so the layer under test must be the one added last. The count
    // is checked first because an empty map has no layer 0.
    auto map = application->Document()->FocusMap();
    ASSERT_GE(map->LayerCount(), 1);
    auto layer = std::dynamic_pointer_cast<host::RasterLayer>(map->Layer(0));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), name);
    auto renderer = std::dynamic_pointer_cast<host::UniqueValueRenderer>(layer->Renderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->HeadingCount(), 1);
    EXPECT_EQ(renderer->Heading(0), "Slope Classes");
    EXPECT_EQ(renderer->Field(0), "Class_Name");
    ASSERT_GT(renderer->ClassCount(0), 0);
    // The renderer may hold fewer classes than names, so each one is looked up by its text and not
    // by position. The index found then picks the colour, which requires names and colors to run
    // in parallel and the names to differ.
    for (int i = 0; i < renderer->ClassCount(0); ++i) {
      const std::string value = renderer->Value(0, i);
      EXPECT_EQ(renderer->Label(0, i), value);
      size_t k = 0;
      while (k < names.size() && names[k] != value) ++k;
      ASSERT_LT(k, names.size()) << value;
      ASSERT_TRUE(renderer->Symbol(0, i));
      EXPECT_EQ(renderer->Symbol(0, i)->Color()->RGB(), colors[k]) << value;
    }
  }

  // The report's opening up to the input layer. The tests compare it as a prefix, with rfind at
  // position 0, because the settings and the file name that follow are checked separately.
  static std::string ReportHead(int n, const std::string& scheme) {
    return "Calculate " + std::to_string(n) + "-Category Topographic Position Function Complete:\r\n" +
           std::string(58, '-') + "\r\nAnalysis Parameters:\r\n --> Classification Scheme:\r\n\r\n" + scheme +
           "\r\n --> TPI Type = TPI\r\n --> Input Raster Layer: dem.tif\r\n";
  }

  // Red is in the lowest byte: Rgb(102, 204, 255) is 102 + 52224 + 16711680 = 16764006.
  static int32_t Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

  std::shared_ptr<forms::TestDriver> driver = std::make_shared<forms::TestDriver>();
  std::shared_ptr<host::Application> application = std::make_shared<host::Application>();
  fixtures::TempDir dir;
  std::shared_ptr<host::Workspace> workspace;
  std::shared_ptr<host::RasterDataset> demDataset;
};

// IMAGINE keeps the table inside the file, which the map's layer still
// holds open while GDAL reads it; JPEG 2000 must give the classes back
// exactly (GDAL cannot read the 32-bit cells the class tree makes).
TEST_F(SlopeClassRun, ThreeClassesOnTheChosenBandOfAMultiBandDemInEveryLosslessFileFormat) {
  // The names differ because all three outputs go to the same folder, and each run adds one more
  // layer to the same map.
  const struct {
    const char* key;
    const char* extension;
    const char* name;
  } formats[] = {{"TIFF", ".tif", "Slope_3"}, {"IMAGINE Image", ".img", "Slope_3_img"}, {"JP2", ".jp2", "Slope_3_jp2"}};
  int32_t layers = 0;
  for (const auto& f : formats) {
    SCOPED_TRACE(f.key);
    Slope3Request r;
    Fill(r, f.name, f.key, f.extension);
    r.ClassNames = {"Valley", "Midslope", "Crest"};
    // With splits at -5 and 5, the peak (80) and the pit's eastern neighbour (10) are class 3, the
    // pit (-80) and the peak's western neighbour (-10) are class 1, and the plain cell (0) is
    // class 2.
    r.SplitA = -5;
    r.SplitB = 5;
    r.ClassificationScheme = BuildSlope3Scheme(r.ClassNames, r.SplitA, r.SplitB);
    const std::string report = Create_Sample_3_Class_SlopeClass({application, application->Document(), nullptr}, r);
    ASSERT_EQ(report.rfind(ReportHead(3, r.ClassificationScheme), 0), 0u) << report;
    EXPECT_NE(report.find(" --> Option to Mark as NoData if any NoData Cells in Neighborhood: FALSE\r\n"),
              std::string::npos);
    const std::string file = std::string(f.name) + f.extension;
    EXPECT_NE(report.find(" --> Filename: " + file + "\r\n"), std::string::npos);
    EXPECT_TRUE(driver->ErrorReports().empty());
    ASSERT_EQ(application->Document()->FocusMap()->LayerCount(), ++layers);
    const std::vector<std::string> names(r.ClassNames.begin(), r.ClassNames.end());
    CheckOutput(file, names, {{2, 2, 3}, {2, 1, 1}, {6, 6, 1}, {6, 7, 3}, {2, 6, 2}});
    CheckLayer(f.name, names, {Rgb(102, 204, 255), Rgb(204, 255, 204), Rgb(255, 153, 102)});
    EXPECT_EQ(application->StatusBar()->Message(0), "  --> Adding 3-Category Topographic Position to map...");
  }
}

TEST_F(SlopeClassRun, FourClassesWithSlopeInDegrees) {
  Slope4Request r;
  // This format takes no extension, so the output name is also the name that CheckOutput opens.
  Fill(r, "slope_4", "GRID", "");
  r.SplitA = -5;
  r.SplitB = 5;
  r.SplitS = 30;  // the plane's 45 degrees are steep
  r.ClassificationScheme = BuildSlope4Scheme(r.ClassNames, r.SplitA, r.SplitB, r.SplitS);
  const std::string report = Create_Sample_4_Class_SlopeClass({application, application->Document(), nullptr}, r);
  ASSERT_EQ(report.rfind(ReportHead(4, r.ClassificationScheme), 0), 0u) << report;
  EXPECT_NE(report.find(" --> Filename: slope_4\r\n"), std::string::npos);
  const std::vector<std::string> names(r.ClassNames.begin(), r.ClassNames.end());
  // The probe at row 2, column 6 has TPI 0, between the splits, so slope decides: 45 is above 30,
  // hence class 3. The other probes lie outside the splits and get class 1 or 4 whatever their
  // slope.
  CheckOutput("slope_4", names, {{2, 2, 4}, {2, 1, 1}, {6, 6, 1}, {6, 7, 4}, {2, 6, 3}});
  CheckLayer("slope_4", names, {Rgb(102, 204, 255), Rgb(255, 255, 204), Rgb(0, 102, 0), Rgb(255, 153, 102)});
}

TEST_F(SlopeClassRun, SixClassesWithSlopeInDegrees) {
  Slope6Request r;
  Fill(r, "Slope_6", "TIFF", ".tif");
  r.SplitA = -20;
  r.SplitB = -5;
  r.SplitC = 5;
  r.SplitD = 20;
  r.SplitS = 30;
  r.ClassificationScheme = BuildSlope6Scheme(r.ClassNames, r.SplitA, r.SplitB, r.SplitC, r.SplitD, r.SplitS);
  const std::string report = Create_Sample_6_Class_SlopeClass({application, application->Document(), nullptr}, r);
  ASSERT_EQ(report.rfind(ReportHead(6, r.ClassificationScheme), 0), 0u) << report;
  const std::vector<std::string> names(r.ClassNames.begin(), r.ClassNames.end());
  // The four TPI splits separate cells that the 3-class run lumps together: -10 lies between -20
  // and -5, class 2, while -80 is class 1; 10 lies between 5 and 20, class 5, while 80 is class 6.
  // TPI 0 on a slope of 45 is class 4.
  CheckOutput("Slope_6.tif", names, {{2, 2, 6}, {2, 1, 2}, {6, 6, 1}, {6, 7, 5}, {2, 6, 4}});
  CheckLayer(
      "Slope_6", names,
      {Rgb(102, 204, 255), Rgb(204, 255, 204), Rgb(255, 255, 204), Rgb(0, 255, 0), Rgb(0, 102, 0), Rgb(255, 153, 102)});
}

// A table numbered from 1, as a geodatabase numbers its rows: every row is
// its own renderer class, in table order, with its own name and colour.
TEST_F(SlopeClassRun, ClassLayerOfATableWhoseObjectIdsStartAtOne) {
  auto gdb = host::Query<host::FeatureWorkspace>(
      host::FileGeodatabaseWorkspaceFactory().Create(dir.path(), "vat", nullptr, 0)->Open());
  auto fields = std::make_shared<host::Fields>();
  auto value = std::make_shared<host::Field>();
  value->SetName("VALUE");
  value->SetType(host::field_type::Integer);
  fields->AddField(value);
  auto table = gdb->CreateTable("classes", fields, nullptr, nullptr, "");
  // The value 7 has no name among the three, so its row should become "Unknown" with the extra
  // fourth colour.
  const int32_t values[] = {1, 2, 3, 7};
  {
    auto cursor = table->Insert(true);
    auto buffer = table->CreateRowBuffer();
    for (int32_t v : values) {
      buffer->SetValue(table->FindField("VALUE"), host::Variant(v));
      cursor->InsertRow(buffer);
    }
    // Inserts are buffered, so the rows are flushed before the table is searched and read below.
    cursor->Flush();
  }
  // Guards the premise of the test: with a first row numbered 0, the checks below would no longer
  // cover this case.
  ASSERT_EQ(table->Search(nullptr, false)->NextRow()->OID(), 1);

  const std::vector<std::string> names{"Valley", "Midslope", "Crest"};
  const std::vector<int32_t> colors{Rgb(102, 204, 255), Rgb(204, 255, 204), Rgb(255, 153, 102), Rgb(0, 0, 0)};
  // The raster holds elevations and not classes, so the four classes expected below follow from
  // the table's rows.
  auto layer = MakeClassLayer(demDataset, *table, "classes", names, colors);
  auto renderer = std::dynamic_pointer_cast<host::UniqueValueRenderer>(layer->Renderer());
  ASSERT_TRUE(renderer);
  ASSERT_EQ(renderer->ClassCount(0), 4);
  const struct {
    const char* text;
    int32_t color;
  } expected[] = {{"Valley", colors[0]}, {"Midslope", colors[1]}, {"Crest", colors[2]}, {"Unknown", colors[3]}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(renderer->Value(0, i), expected[i].text);
    EXPECT_EQ(renderer->Label(0, i), expected[i].text);
    ASSERT_TRUE(renderer->Symbol(0, i) && renderer->Symbol(0, i)->Color());
    EXPECT_EQ(renderer->Symbol(0, i)->Color()->RGB(), expected[i].color);
  }
}

TEST_F(SlopeClassRun, AnUnknownTpiTypeIsReportedAndFails) {
  Slope3Request r;
  Fill(r, "Slope_3", "TIFF", ".tif");
  r.TPIType = "tpi";  // compared exactly
  r.ClassificationScheme = BuildSlope3Scheme(r.ClassNames, -1, 1);
  // The failure comes back as text and not as an exception; the driver receives the details, with
  // the location as function and module.
  EXPECT_EQ(Create_Sample_3_Class_SlopeClass({application, application->Document(), nullptr}, r), "Function failed...");
  ASSERT_EQ(driver->ErrorReports().size(), 1u);
  EXPECT_NE(driver->ErrorReports()[0].find("Create_Sample_3_Class_SlopeClass TPI_Code"), std::string::npos)
      << driver->ErrorReports()[0];
  EXPECT_EQ(application->Document()->FocusMap()->LayerCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "Slope_3.tif"));
}

// A record without its neighbourhood is error 91 and a failed run, not a
// crash: the slope positions and the TPI share the surface builders.
TEST_F(SlopeClassRun, ARecordWithoutItsNeighbourhoodIsReportedAndFails) {
  Slope3Request r;
  Fill(r, "Slope_3", "TIFF", ".tif");
  r.Neighborhood.reset();
  r.ClassificationScheme = BuildSlope3Scheme(r.ClassNames, -1, 1);
  const ToolContext context{application, application->Document(), nullptr};
  // Both functions accept the same record because Slope3Request is also a TPIRequest. Each pair
  // holds the location expected in the error report and the run that should cause it.
  const std::pair<const char*, std::function<std::string()>> runs[] = {
      {"Create_Sample_3_Class_SlopeClass TPI_Code", [&] { return Create_Sample_3_Class_SlopeClass(context, r); }},
      {"Create_TPI TPI_Code", [&] { return Create_TPI(context, r); }},
  };
  for (const auto& [location, run] : runs) {
    SCOPED_TRACE(location);
    // Reports from both runs pile up in one driver, so each run is measured against the count
    // before it, and its own report is the last one.
    const size_t before = driver->ErrorReports().size();
    EXPECT_EQ(run(), "Function failed...");
    ASSERT_EQ(driver->ErrorReports().size(), before + 1);
    const std::string& report = driver->ErrorReports().back();
    EXPECT_NE(report.find(location), std::string::npos) << report;
    // The tab before and the line end after pin the whole number; 191 or 910 would not match.
    EXPECT_NE(report.find("\t91\r\n"), std::string::npos) << report;
  }
  EXPECT_EQ(application->Document()->FocusMap()->LayerCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "Slope_3.tif"));
}

}  // namespace
}  // namespace quarnel
