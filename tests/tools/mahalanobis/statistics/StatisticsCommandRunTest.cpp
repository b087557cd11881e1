// The statistics matrices command as a user runs it: quarnel-host answers the
// three steps from a script, on the landscape that statistics_fixture.py
// writes. The saved tables, read back by OGR from dBASE files and a file
// geodatabase, must hold what R computes (colMeans, cov, solve, cor and
// Spearman's cor) from the samples the fixture found with GDAL, OSR and
// NumPy: the cell holding each point, bilinear values, gdal_rasterize for the
// polygons and gdalwarp -r bilinear (exact transformation) for the raster in WGS 84.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using nlohmann::json;
using Matrix = std::vector<std::vector<double>>;

// Form names that go into the "form" key of the script's actions. A script answers them in the
// order the wizard shows them: source, variables, save, then the meter while the run works and the
// report at its end. Actions have to be appended in that same order.
const char* const kStatisticsSource = "frmCovSourceBasic";
const char* const kStatisticsVariables = "frmGridLayersBasic";
const char* const kSave = "frmSaveTablesGeneral";
const char* const kMeter = "frmKelProgressMeter";
const char* const kStatisticsReport = "frmReportDialog";

// The five tables in the order of the save step, with the R output of each.
struct TableKind {
  // check and text are the check box and text box of the save step. name is typed as the table's
  // name and used again to read it back. reference is the suffix of R's file, so "cov" with the
  // samples "points_exact" leads to samples/points_exact_cov.csv.
  const char* check;
  const char* text;
  const char* name;
  const char* reference;
};
// The order counts: AllTables answers the save step in it, and the first test expects the document
// to list its tables and their windows as Means, Covariance, Inv_Covariance, Correlation,
// Spearman_Rho.
constexpr TableKind kTables[] = {{"chkMeans", "txtMeans", "Means", "means"},
                                 {"chkCov", "txtCov", "Covariance", "cov"},
                                 {"chkInvCov", "txtInvCov", "Inv_Covariance", "invcov"},
                                 {"chkCorrelation", "txtCorrelation", "Correlation", "cor"},
                                 {"chkSpearman", "txtSpearman", "Spearman_Rho", "spearman"}};

// Builds one script action. The keys of more are merged last, so {"index", 2} is added beside
// form, do and control, and a key of the same name would replace the one set here.
json StatisticsAct(const std::string& form, const std::string& verb, const std::string& control,
                   json more = json::object()) {
  json a = {{"form", form}, {"do", verb}, {"control", control}};
  for (auto it = more.begin(); it != more.end(); ++it) a[it.key()] = it.value();
  return a;
}

// Adds the actions one by one, because pushing more as a whole would nest an array inside the
// script. The two arguments must be different arrays, since push_back can invalidate the iterators
// of the loop.
void AppendStatisticsActions(json& actions, const json& more) {
  for (const auto& a : more) actions.push_back(a);
}

// Answers step 1 for a point layer. layer is a row of the list of point layers: 0 is points and 1
// is points_geo, as SetUp adds them. With selectedOnly the selection must already be in the
// document, put there by SelectInDocument before Run.
json PointSource(int layer, bool selectedOnly) {
  json a = json::array({StatisticsAct(kStatisticsSource, "pick", "lbxPointLayers", {{"index", layer}})});
  if (selectedOnly) a.push_back(StatisticsAct(kStatisticsSource, "option", "optUseSelected"));
  a.push_back(StatisticsAct(kStatisticsSource, "press", "cmdOK"));
  return a;
}

json CategorySource(const std::string& field, const std::string& value) {
  return json::array({StatisticsAct(kStatisticsSource, "option", "optRaster"),
                      StatisticsAct(kStatisticsSource, "pick", "lbxLayers", {{"index", 0}}),
                      StatisticsAct(kStatisticsSource, "pick", "lbxFields", {{"text", field}}),
                      StatisticsAct(kStatisticsSource, "pick", "cbxValue", {{"text", value}}),
                      StatisticsAct(kStatisticsSource, "press", "cmdOK")});
}

// elev, band 2 of multi, soils.CLAY and geo, in that order; then Next and
// OK in both spatial-reference boxes (geo is in WGS 84). Only sample points
// offer the choice of exact or interpolated values.
json FourVariables(const char* cellValues) {
  // Rows count what is still in the list when the action runs. It starts as elev, two bands of
  // multi, flat, geo in rows 0 to 4. Adding rows 0 and 2 leaves band 1, flat, geo, which puts geo
  // in row 2. The second action must stay at position 1 of this array, because the test with a
  // constant variable changes its index there.
  json a = json::array({
      StatisticsAct(kStatisticsVariables, "select", "lbxSingleBandLayers", {{"index", 0}}),  // elev
      StatisticsAct(kStatisticsVariables, "select", "lbxSingleBandLayers", {{"index", 2}}),  // multi -- [Band 2]
      StatisticsAct(kStatisticsVariables, "press", "cmdAdd"),
      StatisticsAct(kStatisticsVariables, "tab", "TabStrip1", {{"index", 2}}),
      StatisticsAct(kStatisticsVariables, "pick", "lbxPolygonThemes", {{"text", "1] soils"}}),
      StatisticsAct(kStatisticsVariables, "pick", "lbxFields", {{"text", "CLAY"}}),
      StatisticsAct(kStatisticsVariables, "press", "cmdAdd"),
      StatisticsAct(kStatisticsVariables, "tab", "TabStrip1", {{"index", 1}}),
      StatisticsAct(kStatisticsVariables, "select", "lbxSingleBandLayers",
                    {{"index", 2}}),  // geo, once the two are taken
      StatisticsAct(kStatisticsVariables, "press", "cmdAdd"),
  });
  // Null writes no action at all, which the category source needs. The option has to come before
  // the OK below, which leaves this form.
  if (cellValues) a.push_back(StatisticsAct(kStatisticsVariables, "option", cellValues));
  AppendStatisticsActions(
      a, json::array({StatisticsAct(kStatisticsVariables, "press", "cmdOK"),
                      StatisticsAct("frmMsgBox", "press", "cmdYes"), StatisticsAct("frmMsgBox", "press", "cmdYes")}));
  return a;
}

// Every table checked, each typed as `location`/name (a folder or a .gdb).
json AllTables(const std::string& location) {
  json a = json::array();
  for (const auto& t : kTables) {
    // The path is typed without an extension. In a folder, out/Means is read back as
    // out/Means.dbf; in a geodatabase, stats.gdb/Means is read back as the table Means.
    a.push_back(StatisticsAct(kSave, "check", t.check));
    a.push_back(StatisticsAct(kSave, "set", t.text, {{"value", location + "/" + t.name}}));
  }
  a.push_back(StatisticsAct(kSave, "press", "cmdOK"));
  return a;
}

// Reads plain numbers without a header row: std::stod throws on a cell that does not start with a
// number. A final line break adds no row, so "1,2\n3,4\n" gives {{1,2},{3,4}}.
Matrix ReadCsv(const std::string& path) {
  Matrix m;
  std::istringstream lines(os::ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    std::vector<double> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
    m.push_back(row);
  }
  return m;
}

struct ReadTable {
  std::vector<std::string> fields;
  Matrix rows;
  // Stays true for a table that could not be opened or has no fields, so it proves something only
  // together with the checks of rows and fields.
  bool allReal = true;
};

// A table as OGR reads it: every attribute field, every record in order.
ReadTable ReadBack(const std::string& dataSource, const std::string& layerName) {
  ReadTable t;
  GDALDatasetUniquePtr ds(GDALDataset::Open(dataSource.c_str(), GDAL_OF_VECTOR));
  // A missing data source or layer gives an empty table instead of a crash; the comparison of
  // fields and rows then reports the failure.
  if (!ds) return t;
  // A dBASE file is opened on its own and holds one layer, so the first will do. A geodatabase
  // holds all five tables and needs the name. The layer belongs to ds and is valid only while ds
  // is open.
  OGRLayer* layer = layerName.empty() ? ds->GetLayer(0) : ds->GetLayerByName(layerName.c_str());
  if (!layer) return t;
  OGRFeatureDefn* defn = layer->GetLayerDefn();
  for (int i = 0; i < defn->GetFieldCount(); ++i) {
    t.fields.push_back(defn->GetFieldDefn(i)->GetNameRef());
    // Kept apart from the values because GetFieldAsDouble below also converts integer and text
    // fields, which would hide a column saved with the wrong type.
    t.allReal = t.allReal && defn->GetFieldDefn(i)->GetType() == OFTReal;
  }
  for (auto& feature : *layer) {
    std::vector<double> row;
    for (int i = 0; i < defn->GetFieldCount(); ++i) row.push_back(feature->GetFieldAsDouble(i));
    t.rows.push_back(row);
  }
  return t;
}

// The largest difference over the largest entry of the reference.
double RelativeDifference(const Matrix& got, const Matrix& expected) {
  // Infinity makes the caller's EXPECT_LE fail for a table of the wrong shape, and it keeps the
  // loops from indexing past the end of the smaller matrix.
  if (got.size() != expected.size()) return INFINITY;
  double largest = 0, difference = 0;
  for (size_t r = 0; r < got.size(); ++r) {
    if (got[r].size() != expected[r].size()) return INFINITY;
    for (size_t c = 0; c < got[r].size(); ++c) {
      largest = std::max(largest, std::fabs(expected[r][c]));
      difference = std::max(difference, std::fabs(got[r][c] - expected[r][c]));
    }
  }
  // One scale serves the whole table, so small entries are judged against the largest one: with a
  // largest entry of 1000, a limit of 1e-9 allows a difference of 1e-6 anywhere. An empty
  // reference gives 0/0, which is NaN and fails EXPECT_LE as well.
  return difference / largest;
}

struct StatisticsHostRun {
  // Keeps -1 when the process did not end by exiting, for example when a signal killed it, so such
  // a run cannot pass for exit code 0.
  int exitCode = -1;
  std::string out;
};

// The inputs and R's reference tables are made once and shared by the tests, which only read them.
// The document, the script and the out folder lie in dir_, which is new for each test because
// googletest builds a new fixture object for it. Run changes the document on disk, so cases looped
// inside one test do see what earlier cases left there.
class StatisticsCommandRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GDALAllRegister();
    inputs_ = new fixtures::TempDir;
    const std::string here = std::string(QUARNEL_SOURCE_DIR) + "/tests/tools/mahalanobis/shared/";
    const auto made =
        fixtures::RunCommand("/usr/bin/python3 " + here + "statistics_fixture.py " + inputs_->path() + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    // These names are what ExpectTablesAre takes as samples. A new set of samples must be listed
    // here too, or its reference tables will not exist. The Python script has to run first,
    // because it writes the CSV files that R reads.
    for (const char* samples : {"points_exact", "selected_interp", "forest", "code25"}) {
      const std::string prefix = In("samples/") + samples;
      // The prefix is passed twice, once with .csv as the input and once bare as the start of the
      // output names: points_exact.csv leads to points_exact_means.csv, points_exact_cov.csv and
      // so on.
      const auto r =
          fixtures::RunCommand("Rscript " + here + "statistics_reference.R " + prefix + ".csv " + prefix + " 2>&1");
      ASSERT_EQ(r.status, 0) << r.output;
    }
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }

  void SetUp() override {
    std::string args = "new " + Map();
    // The order of these files decides the rows that the scripts pick by index, so a raster put in
    // front or between would shift the rows in FourVariables and flatRow. The same holds for
    // points and points_geo in the next loop.
    for (const char* r : {"elev.tif", "multi.tif", "flat.tif", "geo.tif", "land.tif"}) args += " --raster " + In(r);
    for (const char* f : {"soils.shp", "points.shp", "points_geo.shp"}) args += " --features " + In(f);
    ASSERT_EQ(Host(args).exitCode, 0);
    // Starts empty, which lets the tests show that nothing was saved by listing this folder.
    os::CreateFolder(Out());
  }

  static StatisticsHostRun Host(const std::string& args) {
    const auto run = fixtures::RunCommand(std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host " + args + " 2>&1");
    // The command's status is a wait status, not an exit code, and has to be decoded. Since stderr
    // was merged into stdout, searches in out cover both.
    return {WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1, run.output};
  }

  StatisticsHostRun Run(const json& actions) {
    const json script = {{"clock", "fake"}, {"start", "2024-05-01T09:00:00"}, {"actions", actions}};
    // The temporary stream is closed at the end of this statement, so the script is completely on
    // disk before the host process opens it.
    std::ofstream(dir_ / "script.json") << script.dump(1);
    return Host("run " + Map() + " --command Quarnel.cmdCovFromDatasets --script " + dir_ / "script.json");
  }

  // Selects features of a layer of the document by their IDs.
  void SelectInDocument(const std::string& layer, const std::vector<int>& ids) {
    // Edits the saved document directly, so it must be called after SetUp and before Run. Only
    // layers of the first map are looked at, and a name that matches none changes nothing. An
    // empty ids stores an empty selection, which clears one left by an earlier case.
    json document = json::parse(os::ReadFile(Map()));
    for (auto& l : document["maps"][0]["layers"])
      if (l["name"] == layer) l["selection"] = ids;
    std::ofstream(Map()) << document.dump(1);
  }

  // Each table against R's numbers for these samples.
  void ExpectTablesAre(const std::string& samples, const std::function<ReadTable(const TableKind&)>& read) {
    // read hides where the tables lie, so that dBASE files and a geodatabase go through the same
    // checks.
    for (const auto& t : kTables) {
      SCOPED_TRACE(t.name);
      const ReadTable table = read(t);
      const Matrix expected = ReadCsv(In("samples/") + samples + "_" + t.reference + ".csv");
      EXPECT_TRUE(table.allReal);
      EXPECT_LE(RelativeDifference(table.rows, expected), 1e-9);
      // Comparing with a std::string compares the text, where two const char* would compare
      // addresses. The means are one column with a row per variable; the other tables have a
      // column per variable. "multi_____" is the first ten characters of "multi -- [Band 2]", with
      // the five that are not letters turned into underscores.
      const std::vector<std::string> fields = t.reference == std::string("means")
                                                  ? std::vector<std::string>{"Means"}
                                                  : std::vector<std::string>{"elev", "multi_____", "soils", "geo"};
      EXPECT_EQ(table.fields, fields);
    }
  }
  void ExpectDbaseTablesAre(const std::string& samples) {
    ExpectTablesAre(samples, [&](const TableKind& t) { return ReadBack(Out() + "/" + t.name + ".dbf", ""); });
  }

  // Static because SetUpTestSuite calls it before any fixture object exists. It dereferences
  // inputs_, so it works only between the suite's set-up and tear-down.
  static std::string In(const std::string& name) { return *inputs_ / name; }
  std::string Map() const { return dir_ / "map.json"; }
  std::string Out() const { return dir_ / "out"; }

  static fixtures::TempDir* inputs_;
  fixtures::TempDir dir_;
};

fixtures::TempDir* StatisticsCommandRun::inputs_ = nullptr;

TEST_F(StatisticsCommandRun, AllPointsWithExactValuesGiveRsStatisticsInDbaseTables) {
  json actions = PointSource(0, false);
  AppendStatisticsActions(actions, FourVariables("optExact"));
  AppendStatisticsActions(actions, AllTables(Out()));
  actions.push_back(StatisticsAct(kStatisticsReport, "press", "cmdOK"));
  const StatisticsHostRun run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ExpectDbaseTablesAre("points_exact");

  // One of the 30 points has no value in at least one variable and drops out of the whole sample,
  // hence 29. R's reference must rest on the same 29 points for the tables above to agree.
  for (const char* line : {"--> Source = Point Layer [points]", "    Option to use All Points (n = 30)",
                           "Note:  Only 29 of 30 sample points had non-null values for all input variables...",
                           "   3] POLYGON FEATURE LAYER: soils", "       Attribute Field:  Name = CLAY",
                           "Check Multiplication = ", "Statistical Tables Saved:"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  EXPECT_NE(run.out.find("      Saved to " + Out() + "/Spearman_Rho.dbf"), std::string::npos);

  // The tables are in the document, each with its window.
  const json document = json::parse(os::ReadFile(Map()));
  std::vector<std::string> tables, windows;
  for (const auto& t : document["maps"][0]["standaloneTables"]) tables.push_back(t["name"]);
  for (const auto& w : document["tableWindows"]) windows.push_back(w["table"]);
  const std::vector<std::string> names = {"Means", "Covariance", "Inv_Covariance", "Correlation", "Spearman_Rho"};
  EXPECT_EQ(tables, names);
  EXPECT_EQ(windows, names);
  // The polygons were rasterised into the session's folder, not beside the
  // document or the inputs.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find("MahalVar"), std::string::npos) << entry.path();
  for (const auto& entry : std::filesystem::directory_iterator(inputs_->path()))
    EXPECT_EQ(entry.path().filename().string().find("MahalVar"), std::string::npos) << entry.path();
}

TEST_F(StatisticsCommandRun, SelectedPointsInAnotherReferenceInterpolatedIntoAFileGeodatabase) {
  // The PIDs the fixture's samples use, as feature IDs (from 0).
  SelectInDocument("points_geo", {1, 2, 4, 7, 8, 11, 12, 16, 19, 20, 24, 27});
  const std::string gdb = dir_ / "stats.gdb";
  {
    // The wizard is to save into an existing geodatabase, so an empty one is made first. The
    // enclosing block closes it before the host, a separate process, opens it.
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
    ASSERT_NE(driver, nullptr);
    GDALDatasetUniquePtr made(driver->Create(gdb.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_NE(made, nullptr);
  }
  json actions = PointSource(1, true);
  AppendStatisticsActions(actions, FourVariables("optNeighborhood"));
  AppendStatisticsActions(actions, AllTables(gdb));
  actions.push_back(StatisticsAct(kStatisticsReport, "press", "cmdOK"));
  const StatisticsHostRun run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ExpectTablesAre("selected_interp", [&](const TableKind& t) { return ReadBack(gdb, t.name); });
  EXPECT_NE(run.out.find("    Option to use Selected Points (n = 12 of 30)"), std::string::npos) << run.out;
  // All 12 selected points have a value in every variable, so the note about left-out points must
  // be missing.
  EXPECT_EQ(run.out.find("Note:  Only"), std::string::npos) << run.out;
}

TEST_F(StatisticsCommandRun, ACategoryByNameOrByNumberGivesRsStatisticsOfItsCells) {
  // "Forest" stands for "Forest" and "forest" alike; Code 2.5 for two values.
  struct Case {
    // value is the entry picked in the list, and searchLine shows how the run took it: Forest as a
    // string, 2.5 as a number.
    const char* field;
    const char* value;
    const char* samples;
    const char* searchLine;
  } cases[] = {{"Name", "Forest", "forest", "  Search Value = Forest  [Is String = True]"},
               {"Code", "2.5", "code25", "  Search Value = 2.5  [Is String = False]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // The loop shares one SetUp. Without a fresh folder the second case would meet the tables of
    // the first and the question whether to replace them, which this script does not answer.
    os::DeleteTree(Out());
    os::CreateFolder(Out());
    json actions = CategorySource(c.field, c.value);
    AppendStatisticsActions(actions, FourVariables(nullptr));
    AppendStatisticsActions(actions, AllTables(Out()));
    actions.push_back(StatisticsAct(kStatisticsReport, "press", "cmdOK"));
    const StatisticsHostRun run = Run(actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    ExpectDbaseTablesAre(c.samples);
    EXPECT_NE(run.out.find("--> Source = Raster Layer [land]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.searchLine), std::string::npos) << run.out;
  }
}

TEST_F(StatisticsCommandRun, AStopAtEachStepEndsWithItsNoteAndNoTable) {
  // Pumps after step 3's OK at which this fixture's run is at each step:
  // the two projection steps, the sampling, the statistics, the inversion.
  struct Case {
    // The counts depend on this landscape, these four variables and how often the run pumps. A
    // change to any of them can move a stop into another step, most easily the last two, which are
    // only 4 pumps apart (140 and 144).
    int afterPumps;
    int step;
  } cases[] = {{3, 1}, {10, 2}, {60, 3}, {140, 4}, {144, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    json actions = PointSource(0, false);
    AppendStatisticsActions(actions, FourVariables("optExact"));
    AppendStatisticsActions(actions, AllTables(Out()));
    // Comes after the save step's OK, because the meter appears only once the run has started, and
    // before the OK of the report, which is shown for a stopped run too.
    actions.push_back(StatisticsAct(kMeter, "press", "cmdStop", {{"afterPumps", c.afterPumps}}));
    actions.push_back(StatisticsAct(kStatisticsReport, "press", "cmdOK"));
    const StatisticsHostRun run = Run(actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("NOTE:  Exited Function Prematurely at Step " + std::to_string(c.step) + "\n"),
              std::string::npos)
        << run.out;
    // Plain lines: no rich-text words in the report.
    EXPECT_EQ(run.out.find("\\par"), std::string::npos) << run.out;
    // Holds even for the stop at step 5, when the statistics step is already over: a stopped run
    // reports no partial results.
    EXPECT_EQ(run.out.find("Mean Vector = "), std::string::npos) << run.out;
    EXPECT_TRUE(os::ListEntries(Out()).empty());
  }
}

TEST_F(StatisticsCommandRun, StatisticsThatCannotBeFormedFailAndWriteNothing) {
  struct Case {
    const char* what;
    // The selection {3} leaves a single point, and a sample covariance divides by n - 1, here 0.
    // The constant variable has zero variance and zero covariance with the others, so its row of
    // the matrix is all zeros and no inverse exists.
    std::vector<int> selection;  // empty: none, and all points used
    int flatRow;                 // where flat.tif is in the raster list; -1: not used
    const char* reason;
  } cases[] = {
      {"one complete point", {3}, -1, "Failed to generate Mean Vector and Covariance Matrices from sample points"},
      {"a constant variable", {}, 3, "  --> FAILED AT MatrixLUDecomp_kel because of Singular Matrix..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Also called with the empty list, so that the second case does not inherit the selection {3}
    // the first one stored in the same document.
    SelectInDocument("points", c.selection);
    json actions = PointSource(0, !c.selection.empty());
    json variables = FourVariables("optExact");
    // Row 3 is flat.tif. Taking rows 0 and 3 leaves the two bands of multi and geo, so geo is
    // still in row 2 and the later actions fit unchanged.
    if (c.flatRow >= 0) {
      // flat.tif instead of band 2 of multi.
      variables[1]["index"] = c.flatRow;
    }
    AppendStatisticsActions(actions, variables);
    AppendStatisticsActions(actions, AllTables(Out()));
    actions.push_back(StatisticsAct(kStatisticsReport, "press", "cmdOK"));
    const StatisticsHostRun run = Run(actions);
    // A failed calculation still ends the host with exit code 0, so the failure has to be read
    // from the report's text.
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The report is the failure note, after the message boxes the run printed.
    const size_t note = run.out.find("Operation Failed:");
    // The note must start a line. Position 0 is tested first, since note - 1 would wrap around
    // there, and npos is ruled out before the character in front is read.
    EXPECT_TRUE(note == 0 || (note != std::string::npos && run.out[note - 1] == '\n')) << run.out;
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Statistical Tables Saved:"), std::string::npos) << run.out;
    EXPECT_TRUE(os::ListEntries(Out()).empty());
  }
}

TEST_F(StatisticsCommandRun, CancelOrTheCloseBoxAtAnyStepEndsTheWizardWithoutARun) {
  json toStep2 = PointSource(0, false);
  json toStep3 = toStep2;
  AppendStatisticsActions(toStep3, FourVariables("optExact"));
  // Pairs each form with the script that leads up to it; null means the wizard opens there. The
  // pointers refer to the two local arrays above, which outlive the loop.
  const std::pair<const char*, const json*> steps[] = {
      {kStatisticsSource, nullptr}, {kStatisticsVariables, &toStep2}, {kSave, &toStep3}};
  for (const auto& [form, before] : steps) {
    for (const bool closeBox : {false, true}) {
      SCOPED_TRACE(std::string(form) + (closeBox ? " close box" : " Cancel"));
      json actions = before ? *before : json::array();
      // Closing acts on the form itself and names no control, so this action is written out
      // instead of being built by StatisticsAct.
      actions.push_back(closeBox ? json{{"form", form}, {"do", "close"}} : StatisticsAct(form, "press", "cmdCancel"));
      const StatisticsHostRun run = Run(actions);
      ASSERT_EQ(run.exitCode, 0) << run.out;
      EXPECT_EQ(run.out.find("Sample Point Source Options:"), std::string::npos) << run.out;
      EXPECT_TRUE(os::ListEntries(Out()).empty());
    }
  }
}

TEST_F(StatisticsCommandRun, BackKeepsEveryStepsChoicesAndTheWizardRunsOnce) {
  // Already presses OK in step 1, so the actions below begin in step 2. The state of the controls
  // can be seen only inside the host, which is why the checks after each Back are written as
  // assert actions in the script.
  json actions = PointSource(0, false);
  AppendStatisticsActions(
      actions,
      json::array(
          {StatisticsAct(kStatisticsVariables, "select", "lbxSingleBandLayers", {{"index", 0}}),
           StatisticsAct(kStatisticsVariables, "press", "cmdAdd"),
           StatisticsAct(kStatisticsVariables, "press", "cmdBack"),
           StatisticsAct(kStatisticsSource, "assert", "lbxPointLayers", {{"property", "ListIndex"}, {"equals", 0}}),
           StatisticsAct(kStatisticsSource, "press", "cmdOK"),
           StatisticsAct(kStatisticsVariables, "assert", "lbxSelected", {{"property", "ListCount"}, {"equals", 1}}),
           StatisticsAct(kStatisticsVariables, "press", "cmdOK"), StatisticsAct(kSave, "check", "chkMeans"),
           StatisticsAct(kSave, "set", "txtMeans", {{"value", Out() + "/Means"}}),
           StatisticsAct(kSave, "press", "cmdBack"), StatisticsAct(kStatisticsVariables, "press", "cmdOK"),
           StatisticsAct(kSave, "assert", "chkMeans", {{"property", "Value"}, {"equals", 1}}),
           StatisticsAct(kSave, "assert", "txtMeans", {{"property", "Text"}, {"equals", Out() + "/Means"}}),
           StatisticsAct(kSave, "press", "cmdOK"), StatisticsAct(kStatisticsReport, "press", "cmdOK")}));
  const StatisticsHostRun run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  size_t reports = 0;
  // Going through the steps twice must not start two runs, so the report's heading is counted and
  // not just looked for. Starting again at at + 1 keeps the search from finding the same place.
  for (size_t at = run.out.find("Mean Vector = "); at != std::string::npos; at = run.out.find("Mean Vector = ", at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u) << run.out;
  // The whole listing is compared, so a table that was not checked would show up here. Means.cpg
  // is the side file that names the text encoding of the dBASE file.
  EXPECT_EQ(os::ListEntries(Out()), (std::vector<std::string>{"Means.cpg", "Means.dbf"}));
}

TEST_F(StatisticsCommandRun, AnExistingTableIsReplacedOnYesAndKeptOnNo) {
  struct Case {
    const char* answer;
    // Yes overwrites Means; No makes the run ask for another place, and the means go to Means_2.
    const char* written;  // the table that holds the means afterwards
  } cases[] = {{"Yes", "Means"}, {"No", "Means_2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    os::DeleteTree(Out());
    os::CreateFolder(Out());
    {
      GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
      // The old table has a field name and a value (Old, 1.5) that the means table cannot be
      // mistaken for. It is written out when this block closes the dataset, before the run looks
      // for it.
      GDALDatasetUniquePtr old(driver->Create((Out() + "/Means.dbf").c_str(), 0, 0, 0, GDT_Unknown, nullptr));
      OGRLayer* layer = old->CreateLayer("Means", nullptr, wkbNone);
      OGRFieldDefn field("Old", OFTReal);
      layer->CreateField(&field);
      // Made after CreateField, because a feature takes its fields from the layer definition as it
      // stands when the feature is built.
      OGRFeature row(layer->GetLayerDefn());
      row.SetField(0, 1.5);
      ASSERT_EQ(layer->CreateFeature(&row), OGRERR_NONE);
    }
    json actions = PointSource(0, false);
    AppendStatisticsActions(actions, FourVariables("optExact"));
    AppendStatisticsActions(actions,
                            json::array({StatisticsAct(kSave, "check", "chkMeans"),
                                         StatisticsAct(kSave, "set", "txtMeans", {{"value", Out() + "/Means"}}),
                                         StatisticsAct(kSave, "press", "cmdOK")}));
    // Must follow the save step's OK, which raises the question, and come before the report. The
    // browse action is added only for No, as Yes asks for no new name.
    actions.push_back(json{{"do", "msgbox"}, {"answer", c.answer}, {"expect", "already exists"}});
    if (c.answer == std::string("No"))
      actions.push_back(json{{"do", "browse"}, {"location", Out()}, {"name", "Means_2.dbf"}});
    actions.push_back(StatisticsAct(kStatisticsReport, "press", "cmdOK"));
    const StatisticsHostRun run = Run(actions);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const ReadTable means = ReadBack(Out() + "/" + c.written + ".dbf", "");
    EXPECT_EQ(means.fields, std::vector<std::string>{"Means"});
    EXPECT_LE(RelativeDifference(means.rows, ReadCsv(In("samples/points_exact_means.csv"))), 1e-9);
    EXPECT_NE(run.out.find("      Saved to " + Out() + "/" + c.written + ".dbf"), std::string::npos) << run.out;
    // After No, the old table must be untouched, in its field as well as in its value.
    if (c.written != std::string("Means")) {
      const ReadTable old = ReadBack(Out() + "/Means.dbf", "");
      EXPECT_EQ(old.fields, std::vector<std::string>{"Old"});
      EXPECT_EQ(old.rows, Matrix{{1.5}});
    }
  }
}

TEST_F(StatisticsCommandRun, TheCellValueChoiceIsKeptWithTheDocument) {
  // Both values run on one document, so the second case also shows that a stored choice can be
  // changed back. Whichever option is the default, one of the two cases differs from it and cannot
  // pass by chance.
  for (const char* choice : {"optNeighborhood", "optExact"}) {
    SCOPED_TRACE(choice);
    json actions = PointSource(0, false);
    AppendStatisticsActions(actions, FourVariables(choice));
    // The table is named after the choice, so the second case finds no existing table and no
    // question interrupts its script.
    AppendStatisticsActions(
        actions,
        json::array({StatisticsAct(kSave, "check", "chkMeans"),
                     StatisticsAct(kSave, "set", "txtMeans", {{"value", Out() + "/" + choice}}),
                     StatisticsAct(kSave, "press", "cmdOK"), StatisticsAct(kStatisticsReport, "press", "cmdOK")}));
    ASSERT_EQ(Run(actions).exitCode, 0);
    // The next run, a new process on the saved document, opens with it.
    const json next =
        json::array({StatisticsAct(kStatisticsSource, "pick", "lbxPointLayers", {{"index", 0}}),
                     StatisticsAct(kStatisticsSource, "press", "cmdOK"),
                     StatisticsAct(kStatisticsVariables, "assert", choice, {{"property", "Value"}, {"equals", true}}),
                     StatisticsAct(kStatisticsVariables, "press", "cmdCancel")});
    // Only opens step 2, checks the option there and cancels, so it calculates and saves no table.
    const StatisticsHostRun run = Run(next);
    EXPECT_EQ(run.exitCode, 0) << run.out;
  }
}

}  // namespace
