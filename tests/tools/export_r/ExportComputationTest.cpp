// ExportRastersToTable in process on tiny rasters: the report under the fake
// clock, the meter at the end of a run, the grid of a template with cells
// that are not square, clipping, links in the folder, and bad input (each a
// clear error report, the failure text, no table half written, no temporary
// grid left).

#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <unistd.h>

#include <fstream>

#include "common/ExportedPolygonFields.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/tools/export_r/ExportSession.h"
#include "tools/export_r/ExportRequest.h"
#include "tools/export_r/ZudaVivadFunctions.h"
#include "ui/progress/frmKelProgressMeterBasic.h"

namespace quarnel {
namespace {

// Runs ExportRastersToTable on grids of 4 by 3 cells, small enough to work out the expected tables
// by hand from the cell values. A test writes rasters and shapefiles to the session's folder,
// opens them as a map, builds an ExportRequest from layer names, and checks the returned text, the
// output folder, the progress meter and the error reports. The order counts: files come before
// OpenMap, OpenMap before Request, and pump handlers before the export, because that call returns
// only when the run is over.
constexpr int kCols = 4;
constexpr int kRows = 3;

// The first column of a dBASE table as OGR reads it.
std::vector<double> DbfColumn(const std::string& path) {
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  // A file that does not open gives the single value -1, which no test expects, so the comparison
  // fails instead of the test crashing on a null dataset.
  if (!ds) return {-1};
  std::vector<double> values;
  for (auto& feature : *ds->GetLayer(0)) values.push_back(feature->GetFieldAsDouble(0));
  return values;
}

// Adds to the session an empty output folder, a fixed start time and helpers that turn layer names
// into an ExportRequest.
class ExportComputation : public ExportSession {
 protected:
  void SetUp() override {
    os::CreateFolder(Out());
    // The expected texts spell this moment out as Wednesday, May 1, 2024 at 9:00:00 AM, so
    // changing it means changing them too.
    driver_->Clock()->Set(os::DateTime{2024, 5, 1, 9, 0, 0});
  }
  std::string Out() const { return dir_ / "out"; }

  // Builds a request from layers of the open map, taking the first band of each. The layer name
  // doubles as the label, which is what the table headings and the report show. The workspace is
  // opened on the output folder here, so a test that wants the folder gone must delete it after
  // this call.
  ExportRequest Request(const std::string& templateName, const std::vector<std::string>& rasters, bool dbase) {
    ExportRequest r;
    r.TemplateBand = RasterLayerNamed(templateName)->Raster()->Item(0);
    r.TemplateLabel = templateName;
    for (const auto& name : rasters) r.Rasters.push_back({RasterLayerNamed(name)->Raster()->Item(0), name});
    r.Format = dbase ? kDBaseFormat : kCommaDelimitedFormat;
    r.Workspace = dbase ? host::ShapefileWorkspaceFactory().OpenFromFile(Out())
                        : host::TextFileWorkspaceFactory().OpenFromFile(Out());
    return r;
  }
  // Appends a feature layer and one of its attributes to the request. The index from FindField is
  // used unchecked, so the layer must have the field.
  void AddFeatureRow(ExportRequest& r, const std::string& layer, const std::string& field) {
    auto fl = FeatureLayerNamed(layer);
    auto fields = fl->FeatureClass()->Fields();
    r.FeatureRows.push_back({fl, fields->Field(fields->FindField(field))});
  }
  std::string Table(const std::string& name) const { return os::ReadFile(Out() + "/" + name); }

  const fixtures::RasterSpec spec_{kCols, kRows};
};

TEST_F(ExportComputation, ReportUnderTheFakeClockAndTheMeterAtTheEnd) {
  // Cells run row by row from the top left. Class 1 sits at cells 0, 1, 4 and 9, where dem holds
  // 12.5, 1, 4 and 9, and that is its table below. Cell 8 is -9999, so dem's 8 reaches neither
  // table checked here. Class 7 has no cell and must not appear in the report, and the backslash
  // in the second name must come out doubled, as RTF needs.
  WriteCategories(dir_ / "cats.tif", spec_, {1, 1, 2, 2, 1, 3, 3, 2, -9999, 1, 2, 3},
                  {{1, "Low"}, {2, "Mid\\dle"}, {3, "High"}, {7, "None"}});
  fixtures::WriteFloatTiff(dir_ / "dem.tif", spec_, {12.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1500.25});
  OpenMap({"cats.tif", "dem.tif"});
  const std::string result = ExportRastersToTable(context_, Request("cats", {"dem"}, false));

  EXPECT_EQ(Table("FuzzyData_Class1.csv"), "dem\r\n12.50000000\r\n1.00000000\r\n4.00000000\r\n9.00000000\r\n");
  EXPECT_EQ(Table("FuzzyData_Class3.csv"), "dem\r\n5.00000000\r\n6.00000000\r\n1500.25000000\r\n");
  const std::string out = Out();
  // The whole text is compared, so a change to any line, space or line ending of the report shows
  // up here. Both times are equal and the elapsed time is 0 because nothing moves the clock during
  // this run.
  const std::string expected =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 "
      "MS Sans Serif;}}\r\n"
      "\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs16 -- Function Complete --\\b0 \r\n"
      "\\par \\pard \r\n"
      "\\par \\b Initial Categorical Raster Layer:\\b0 \r\n"
      "\\par   --> Layer = cats\r\n"
      "\\par   --> Spatial Reference = NAD83 / UTM zone 12N\r\n"
      "\\par   --> Cell Size:  X = 30, Y = 30\r\n"
      "\\par   --> Raster Size:  4 Columns, 3 Rows\r\n"
      "\\par \r\n"
      "\\par \\b Rasters Layers Included:\\b0 \r\n"
      "\\par   1] dem\r\n"
      "\\par \r\n"
      "\\par \\b Feature Layers Included:\\b0 \r\n"
      "\\par   --> None...\r\n"
      "\\par \r\n"
      "\\par \\b Option to Clip Data to Polygon Layer: FALSE\\b0 \r\n"
      "\\par \r\n"
      "\\par \\b Output Tables:\\b0    [Comma-delimited text format, *.csv]\r\n"
      "\\par   Slope Class Value = \\b 1\\b0\r\n"
      "\\par        aka [OID] = 0\r\n"
      "\\par        aka [Value] = 1\r\n"
      "\\par        aka [Name] = Low\r\n"
      "\\par       Saved To " +
      out +
      "/FuzzyData_Class1.csv\r\n"
      "\\par \r\n"
      "\\par   Slope Class Value = \\b 2\\b0\r\n"
      "\\par        aka [OID] = 1\r\n"
      "\\par        aka [Value] = 2\r\n"
      "\\par        aka [Name] = Mid\\\\dle\r\n"
      "\\par       Saved To " +
      out +
      "/FuzzyData_Class2.csv\r\n"
      "\\par \r\n"
      "\\par   Slope Class Value = \\b 3\\b0\r\n"
      "\\par        aka [OID] = 2\r\n"
      "\\par        aka [Value] = 3\r\n"
      "\\par        aka [Name] = High\r\n"
      "\\par       Saved To " +
      out +
      "/FuzzyData_Class3.csv\r\n"
      "\\par \r\n"
      "\\par \\b All tables contain the following attribute fields:\\b0 \r\n"
      "\\par \\pard   --> [dem], From Data Source 'dem'\r\n"
      "\\par \r\n"
      "\\par --------------------------- \\par \r\n"
      "\\b\\fs14 Analysis Began:\\b0\\i    Wednesday, May 1, 2024 at 9:00:00 AM\\par\r\n"
      "\\b\\i0 Analysis Complete:\\b0\\i    Wednesday, May 1, 2024 at 9:00:00 AM\\par\r\n"
      "\\b\\i0 Time Elapsed:\\b0\\i    0 seconds...\\par\r\n"
      "\\par }\r\n"
      " \r\n";
  EXPECT_EQ(result, expected);

  // The meter stays with Close and its closing entry; the status bar's bar
  // is gone; the box states went to the extension.
  ASSERT_EQ(KeptMeterCount(), 1u);
  EXPECT_FALSE(application_->StatusBar()->ProgressBar()->Visible());
  // The meter is expected to be the form loaded last; any other form there makes the cast null and
  // stops the test.
  auto meter = dynamic_cast<frmKelProgressMeterBasic*>(forms::LoadedForms().back());
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->cmdStop.Caption(), "Close");
  const std::string details = meter->txtDetails.Text();
  EXPECT_NE(details.find(" --> Working on Step 2 of 2..."), std::string::npos) << details;
  // The template and one raster make two steps, so a third would mean the count ran past its own
  // total.
  EXPECT_EQ(details.find("Step 3 of"), std::string::npos) << details;
  EXPECT_NE(details.find(" --> Calculations Complete..."), std::string::npos) << details;
  EXPECT_TRUE(extension_->ProgressDialogSetExpanded());
  driver_->Act().Press(meter->cmdStop);
  ReleaseClosedMeters();
  EXPECT_EQ(KeptMeterCount(), 0u);

  // With "Close When Finished..." the meter goes at the end.
  extension_->SetProgressDialogAutoClose(true);
  // Without this the second run would find its table names taken and write under names ending in
  // _2.
  os::DeleteFilesIn(Out());
  ExportRastersToTable(context_, Request("cats", {"dem"}, false));
  EXPECT_EQ(KeptMeterCount(), 0u);
  // Closing the meter by itself must not clear the setting that asked for it.
  EXPECT_TRUE(extension_->ProgressDialogAutoClose());
}

// Pass 2 reports a row once 2 seconds have passed, and its cancel check then
// sees a Stop pressed meanwhile: the meter's details end with the row
// report and the cancel note, and the run ends with the cancel text.
TEST_F(ExportComputation, RowReportsComeEveryTwoSecondsAndAStopEndsWithTheCancelNote) {
  WriteCategories(dir_ / "cats.tif", spec_, {1, 1, 2, 2, 1, 3, 3, 2, 1, 1, 2, 3},
                  {{1, "Low"}, {2, "Mid"}, {3, "High"}});
  fixtures::WriteFloatTiff(dir_ / "dem.tif", spec_, std::vector<float>(12, 1.0f));
  OpenMap({"cats.tif", "dem.tif"});
  // The status bar's message tells the passes apart, so the text must match the export's own
  // wording exactly.
  const auto inPass2 = [this] {
    return application_->StatusBar()->ProgressBar()->Message() == "Pass 2 of 2:  Extracting Cell Values...";
  };
  // Looks the meter up afresh on each call, because it does not exist until the export has begun.
  // The result is null until then, which is why the condition below tests it first.
  const auto meter = [] {
    frmKelProgressMeterBasic* found = nullptr;
    for (auto* form : forms::LoadedForms())
      if (auto* m = dynamic_cast<frmKelProgressMeterBasic*>(form)) found = m;
    return found;
  };
  // Handlers are registered before the export since the test has no turn while it runs. The 3000
  // ms go past the 2-second limit in one jump, and the expected tail counts 3 seconds in all, so a
  // second jump would break it.
  driver_->OnPump(inPass2, [this](forms::Actions&) { driver_->Clock()->Advance(3000); });
  // Waiting for the row report puts the Stop after the report of row 0 and before any report of
  // row 1.
  driver_->OnPump(
      [&] { return meter() && meter()->txtDetails.Text().find("Working on Raster Row") != std::string::npos; },
      [&](forms::Actions& a) { a.Press(meter()->cmdStop); });
  const std::string result = ExportRastersToTable(context_, Request("cats", {"dem"}, false));
  // rfind with position 0 looks at the start alone, so this asks whether the text begins with the
  // phrase.
  EXPECT_EQ(result.rfind("Exited Function Prematurely...\r\n", 0), 0u) << result;

  ASSERT_NE(meter(), nullptr);
  const std::string details = meter()->txtDetails.Text();
  // Rows are counted from 0 in the meter, and 9:00:00 plus 3000 ms gives the 9:00:03 in each later
  // stamp.
  const std::string tail =
      " --> Working on Raster Row 0 of 3...\r\n"
      "          [time stamp 9:00:03 AM,  5/1/2024]\r\n\r\n"
      "\r\nOperation cancelled prematurely at Wednesday, May 1, 2024;  9:00:03 AM\r\n" +
      std::string(57, '-') +
      "\r\n"
      "Analysis Began: Wednesday, May 1, 2024;  9:00:00 AM\r\n"
      "Analysis Complete: Wednesday, May 1, 2024;  9:00:03 AM\r\n"
      "Time Elapsed: 3 seconds...\r\n\r\n";
  // Guards the subtraction in the next check: with details shorter than the tail the unsigned
  // difference would wrap and substr would throw.
  ASSERT_GE(details.size(), tail.size()) << details;
  EXPECT_EQ(details.substr(details.size() - tail.size()), tail) << details;
  EXPECT_EQ(details.find("Working on Raster Row 1 of"), std::string::npos) << details;
  EXPECT_EQ(meter()->cmdStop.Caption(), "Close");
  EXPECT_FALSE(application_->StatusBar()->ProgressBar()->Visible());
  ReleaseAllMeters();
}

// The alignment of a polygon layer is one long host call (its features
// read, brought into the template's reference and burnt): a Stop pressed
// once the step has begun is answered inside it, not when the next step
// begins, and the step leaves no temporary grid behind.
TEST_F(ExportComputation, AStopPressedWhileAPolygonLayerIsRasterisedEndsTheRunInThatStep) {
  WriteCategories(dir_ / "cats.tif", spec_, {1, 1, 2, 2, 1, 3, 3, 2, 1, 1, 2, 3},
                  {{1, "Low"}, {2, "Mid"}, {3, "High"}});
  fixtures::WriteFloatTiff(dir_ / "dem.tif", spec_, std::vector<float>(12, 1.0f));
  // The ring measures 130 by 100 units, more than the grid's 4 x 30 by 3 x 30 = 120 by 90.
  fixtures::WritePolygonShapefile(dir_ / "zone.shp", {{{{-5, 5}, {125, 5}, {125, -95}, {-5, -95}, {-5, 5}}}},
                                  {{"depth", fixtures::FieldSpec::Real}}, {{2.5}});
  OpenMap({"cats.tif", "dem.tif"}, {"zone.shp"});
  const auto meter = [] {
    frmKelProgressMeterBasic* found = nullptr;
    for (auto* form : forms::LoadedForms())
      if (auto* m = dynamic_cast<frmKelProgressMeterBasic*>(form)) found = m;
    return found;
  };
  // Step 3 rasterises the layer. Its report pumps twice and then checks for
  // a Stop; the step's third pump, its last before the rasterisation
  // starts, is where the user presses it.
  int pumpsInStep3 = 0;
  // Clears what earlier exports recorded, so the check for a missing entry after the cancelled run
  // cannot meet an old one.
  ForgetExportedFields();
  driver_->OnPump(
      [&] {
        // The && stops early, so polls before step 3 do not raise the counter. It is never reset
        // and equals 4 just once, so the second run of the same request below is not stopped
        // again.
        return meter() && meter()->txtDetails.Text().find("Working on Step 3 of") != std::string::npos &&
               ++pumpsInStep3 == 4;
      },
      [&](forms::Actions& a) { a.Press(meter()->cmdStop); });
  auto request = Request("cats", {"dem"}, false);
  AddFeatureRow(request, "zone", "depth");
  const std::string result = ExportRastersToTable(context_, request);
  EXPECT_EQ(result.rfind("Exited Function Prematurely...\r\n", 0), 0u) << result;
  ASSERT_NE(meter(), nullptr);
  const std::string details = meter()->txtDetails.Text();
  EXPECT_NE(details.find("Operation cancelled prematurely"), std::string::npos) << details;
  EXPECT_EQ(details.find("Working on Step 4 of"), std::string::npos) << "the Stop waited for the next step:\n"
                                                                     << details;
  EXPECT_EQ(os::ListEntries(Out()), std::vector<std::string>{}) << "a temporary grid or table was left";
  ReleaseAllMeters();
  // Only a finished export tells the import which field it read.
  EXPECT_FALSE(ExportedFieldOf("zone"));
  // The same request, now left to finish, shows that the missing record came from the cancel and
  // not from the request.
  ExportRastersToTable(context_, request);
  EXPECT_EQ(ExportedFieldOf("zone"), std::optional<std::string>("depth"));
  ReleaseAllMeters();
}

TEST_F(ExportComputation, CellsThatAreNotSquareKeepTheTemplateGridAndClippingGoesByCellCentres) {
  fixtures::RasterSpec tall = spec_;
  // In GDAL's order: left edge 1000, cell width 30, no rotation, top edge 2000, no rotation, cell
  // height -20. Column centres lie at x = 1015, 1045, 1075 and 1105, row centres at y = 1990, 1970
  // and 1950.
  tall.geotransform = {1000, 30, 0, 2000, 0, -20};
  WriteCategories(dir_ / "cats.tif", tall, std::vector<int32_t>(kCols * kRows, 1), {{1, "All"}});
  std::vector<float> values(kCols * kRows);
  // Each cell holds its own index, row x 4 + column, so the exported numbers name the cells that
  // were taken.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
  fixtures::WriteFloatTiff(dir_ / "v.tif", tall, values);
  // The clip polygon holds the centres of columns 1 and 2 of rows 0 and 1.
  fixtures::WritePolygonShapefile(dir_ / "clip.shp",
                                  {{{{1031, 2001}, {1089, 2001}, {1089, 1961}, {1031, 1961}, {1031, 2001}}}},
                                  {{"id", fixtures::FieldSpec::Integer}}, {{1}});
  OpenMap({"cats.tif", "v.tif"}, {"clip.shp"});
  auto request = Request("cats", {"v"}, false);
  ExportRastersToTable(context_, request);
  std::string all = "v\r\n";
  for (size_t i = 0; i < values.size(); ++i) all += std::to_string(i) + ".00000000\r\n";
  EXPECT_EQ(Table("FuzzyData_Class1.csv"), all);

  // The clipped run must get the plain name back; otherwise it would write a _2 table and the
  // check below would read the unclipped one.
  os::DeleteFilesIn(Out());
  request.Clip = true;
  request.ClipLayer = FeatureLayerNamed("clip");
  ExportRastersToTable(context_, request);
  // The clip ring spans x 1031 to 1089 and y 1961 to 2001, which takes in the centres 1045 and
  // 1075, 1990 and 1970: cells 1, 2, 5 and 6. None of the four lies wholly inside it. If the rows
  // were taken as 30 high, the second centre would fall at 1955, outside the ring, and 5 and 6
  // would be lost.
  EXPECT_EQ(Table("FuzzyData_Class1.csv"), "v\r\n1.00000000\r\n2.00000000\r\n5.00000000\r\n6.00000000\r\n");
  EXPECT_TRUE(ErrorReports().empty());
}

TEST_F(ExportComputation, NoTableIsWrittenThroughALinkAndATableTakesItsNameOnlyWhenComplete) {
  WriteCategories(dir_ / "cats.tif", spec_, {1, 1, 2, 2, 1, 3, 3, 2, 1, 1, 2, 3}, {{1, "A"}, {2, "B"}, {3, "C"}});
  std::vector<float> values(kCols * kRows);
  // The half makes the decimals visible in both formats. Class 2 holds cells 2, 3, 7 and 10, hence
  // 2.5, 3.5, 7.5 and 10.5 below.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) + 0.5f;
  fixtures::WriteFloatTiff(dir_ / "v.tif", spec_, values);
  fixtures::WriteFloatTiff(dir_ / "empty.tif", spec_, std::vector<float>(kCols * kRows, -9999.0f));
  OpenMap({"cats.tif", "v.tif", "empty.tif"}, {});
  for (const bool dbase : {false, true}) {
    SCOPED_TRACE(dbase ? "dBASE" : "comma-delimited");
    // Starts each format with a folder free of the previous one's tables and link.
    os::DeleteTree(Out());
    os::CreateFolder(Out());
    const std::string extension = dbase ? ".dbf" : ".csv";
    // Class 2's name is a link to a missing file outside the folder.
    const std::string target = dir_ / ("outside" + extension);
    // A link may point at nothing. A check that follows it would call the name free, and an
    // ordinary open for writing would then create the file outside the folder.
    ASSERT_EQ(::symlink(target.c_str(), (Out() + "/FuzzyData_Class2" + extension).c_str()), 0);
    const std::string report = ExportRastersToTable(context_, Request("cats", {"v"}, dbase));
    EXPECT_TRUE(ErrorReports().empty()) << ErrorReports().front();
    // The link is a taken name: nothing is written through it, class 2 takes _2.
    EXPECT_FALSE(os::PathExists(target));
    EXPECT_NE(report.find("FuzzyData_Class2_2" + extension), std::string::npos);
    // A dBASE table brings a .cpg file along, and both must carry the same _2 name. The planted
    // link is not among the expected names.
    const std::vector<std::string> expected =
        dbase ? std::vector<std::string>{"FuzzyData_Class1.cpg",   "FuzzyData_Class1.dbf", "FuzzyData_Class2_2.cpg",
                                         "FuzzyData_Class2_2.dbf", "FuzzyData_Class3.cpg", "FuzzyData_Class3.dbf"}
              : std::vector<std::string>{"FuzzyData_Class1.csv", "FuzzyData_Class2_2.csv", "FuzzyData_Class3.csv"};
    EXPECT_EQ(os::ListEntries(Out()), expected);  // no partial file stays
    if (dbase)
      EXPECT_EQ(DbfColumn(Out() + "/FuzzyData_Class2_2.dbf"), (std::vector<double>{2.5, 3.5, 7.5, 10.5}));
    else
      EXPECT_EQ(Table("FuzzyData_Class2_2.csv"), "v\r\n2.50000000\r\n3.50000000\r\n7.50000000\r\n10.50000000\r\n");
    ReleaseAllMeters();
  }
  // A layer without data anywhere: no table, and the report says so first.
  os::DeleteTree(Out());
  os::CreateFolder(Out());
  const std::string report = ExportRastersToTable(context_, Request("cats", {"empty"}, false));
  // The match runs across the heading's line end, so it also fixes the place of the note: directly
  // below the heading.
  EXPECT_NE(report.find("-- Function Complete --\\b0 \r\n\\par \\b No cell was exported:"), std::string::npos)
      << report;
  EXPECT_TRUE(os::ListEntries(Out()).empty());
  ReleaseAllMeters();
}

TEST_F(ExportComputation, BadInputIsAClearErrorTheFailureTextAndNothingHalfDone) {
  WriteCategories(dir_ / "cats.tif", spec_, {1, 1, 2, 2, 1, 3, 3, 2, 1, 1, 2, 3}, {{1, "A"}, {2, "B"}, {3, "C"}});
  // The attribute table lists the value 1 twice, under two names.
  WriteCategories(dir_ / "twice.tif", spec_, std::vector<int32_t>(kCols * kRows, 1), {{1, "A"}, {1, "again"}});
  // Cell 5 holds the value 5, while the attribute table knows 1 alone. The five cells before it
  // are good, so the fault comes after the export could have begun a table.
  WriteCategories(dir_ / "short.tif", spec_, {1, 1, 1, 1, 1, 5, 1, 1, 1, 1, 1, 1}, {{1, "A"}});
  fixtures::WriteIntTiff(dir_ / "plain.tif", spec_, std::vector<int32_t>(kCols * kRows, 1));
  // The last row holds a value no N(20,8) field can take.
  std::vector<float> huge(kCols * kRows, 1.5e12f);
  // The first two rows stay small, 0.5 to 7.5, so good rows come first. The first wide cell is
  // number 8, which is class 1 in cats, hence the table named in that case. Written with 8
  // decimals it takes 13 + 1 + 8 = 22 characters, against a width of 20.
  for (int i = 0; i < 2 * kCols; ++i) huge[static_cast<size_t>(i)] = static_cast<float>(i) + 0.5f;
  fixtures::WriteFloatTiff(dir_ / "huge.tif", spec_, huge);
  fixtures::WritePolygonShapefile(dir_ / "zone.shp", {{{{-5, 5}, {125, 5}, {125, -95}, {-5, -95}, {-5, 5}}}},
                                  {{"depth", fixtures::FieldSpec::Real}}, {{2.5}});
  OpenMap({"cats.tif", "twice.tif", "short.tif", "plain.tif", "huge.tif"}, {"zone.shp"});

  // One bad input each: the layers and switches that build the request, then what must be reported
  // and what may remain.
  struct Case {
    const char* what;
    const char* templateName;
    const char* raster;
    bool dbase;
    bool featureRow;
    // Carried out after the request is built, so the export gets a workspace whose folder has
    // vanished.
    bool removeFolder;
    const char* reported;            // in the error report
    std::vector<std::string> files;  // what the output folder holds afterwards
  } cases[] = {
      {"no attribute table", "plain", "huge", false, false, false, "has no attribute table", {}},
      {"a value twice", "twice", "huge", false, false, false, "occurs twice", {}},
      // The table begun before the bad cell goes with the run: no half table
      // stays, under its name or a hidden one.
      {"a cell value the table lacks", "short", "", false, true, false, "holds the value 5", {}},
      {"an unwritable folder", "cats", "", false, false, true, "FuzzyData_Class1.csv", {}},
      {"a value too wide for dBASE", "cats", "huge", true, false, false, "FuzzyData_Class1.dbf", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    os::DeleteTree(Out());
    os::CreateFolder(Out());
    auto request =
        Request(c.templateName, c.raster[0] ? std::vector<std::string>{c.raster} : std::vector<std::string>{}, c.dbase);
    if (c.featureRow) AddFeatureRow(request, "zone", "depth");
    if (c.removeFolder) os::DeleteTree(Out());
    // Reports pile up over the cases, so the count taken before the run is the index of the first
    // new one.
    const size_t reports = ErrorReports().size();
    EXPECT_EQ(ExportRastersToTable(context_, request), "Export Data to R Function failed...");
    // Has to be an ASSERT, because the next lines read the element at that index.
    ASSERT_GT(ErrorReports().size(), reports);
    EXPECT_NE(ErrorReports()[reports].find(c.reported), std::string::npos) << ErrorReports()[reports];
    EXPECT_NE(ErrorReports()[reports].find("ExportRastersToTable ZudaVivadFunctions"), std::string::npos);
    // A removed folder has no contents to compare.
    if (!c.removeFolder) {
      EXPECT_EQ(os::ListEntries(Out()), c.files);
    }
    EXPECT_FALSE(application_->StatusBar()->ProgressBar()->Visible());
    // A meter left open must offer Close rather than Stop. The loop also passes with no meter at
    // all.
    for (auto* form : forms::LoadedForms()) {
      if (auto* meter = dynamic_cast<frmKelProgressMeterBasic*>(form)) {
        EXPECT_EQ(meter->cmdStop.Caption(), "Close");
      }
    }
    // Meters kept from this case would otherwise be among the forms the next one looks through.
    ReleaseAllMeters();
  }
}

}  // namespace
}  // namespace quarnel
