// The export for R end to end: quarnel-host runs "Export for 'R' Analysis..."
// on a fixture written by export_fixture.py (a categorical template with an
// attribute table, rasters on its grid and on another grid, band 2 of a
// two-band raster, a polygon shapefile), its dialogs answered by a script
// (one script takes every path of the dialog, its refusal and question).
// The tables are compared with the ones the script computed with NumPy and
// OGR (cross-checked there with gdalwarp and gdal_rasterize), the dBASE
// tables through OGR, and both forms through R as a user reads them.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/Locale.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"

namespace {

using nlohmann::json;

using fixtures::Act;
using fixtures::HostRun;
using fixtures::RunHost;
using fixtures::operator+;

const char* const kDialog = "frmRasterExportLayerID";
const char* const kMeter = "frmKelProgressMeterBasic";

// The dialog filled as a user would: template, three rasters, the soils row
// through the picker, the format and the folder.
json FilledDialog(const std::string& format, const std::string& folder, bool combined = false) {
  json a = json::array();
  a.push_back(Act(kDialog, "pick", "cbxTemplate") + json{{"text", "classes"}});
  for (int row : {0, 1, 3}) a.push_back(Act(kDialog, "check", "lbxLayers") + json{{"index", row}, {"value", true}});
  a.push_back(Act(kDialog, "press", "cmdAdd"));
  a.push_back(Act("frmRadudoruzedaLayerID", "pick", "lbxLayers") + json{{"text", "soils"}});
  a.push_back(Act("frmRadudoruzedaLayerID", "pick", "lbxFields") + json{{"text", "clay"}});
  a.push_back(Act("frmRadudoruzedaLayerID", "press", "cmdOK"));
  a.push_back(Act(kDialog, "pick", "cbxFormat") + json{{"text", format}});
  a.push_back(Act(kDialog, "set", "txtOutput") + json{{"value", folder + "/"}});
  if (combined) a.push_back(Act(kDialog, "check", "chkAddCombined") + json{{"value", true}});
  a.push_back(Act(kDialog, "press", "cmdOK"));
  return a;
}

class ExportRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    inputs_ = new fixtures::TempDir;
    const auto made = fixtures::RunCommand("/usr/bin/python3 " + std::string(QUARNEL_SOURCE_DIR) +
                                           "/tests/tools/export_r/export_fixture.py " + inputs_->path() + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }

  void SetUp() override {
    std::string args = "new " + Map();
    for (const char* r : {"classes.tif", "elev.tif", "slope.tif", "landsat.tif"}) args += " --raster " + In(r);
    args += " --features " + In("soils.shp");
    ASSERT_EQ(RunHost(args).exitCode, 0);
    os::CreateFolder(Out());
  }

  HostRun Run(const json& actions) {
    json script = {{"clock", "fake"}, {"start", "2024-05-01T09:00:00"}, {"actions", actions}};
    std::ofstream(dir_ / "script.json") << script.dump(1);
    return RunHost("run " + Map() + " --command Quarnel.cmdExportForR --script " + dir_ / "script.json");
  }

  static std::string In(const std::string& name) { return *inputs_ / name; }
  std::string Map() const { return dir_ / "map.json"; }
  std::string Out() const { return dir_ / "out"; }
  std::vector<std::string> OutFiles() const { return os::ListEntries(Out()); }

  static fixtures::TempDir* inputs_;
  fixtures::TempDir dir_;
};

fixtures::TempDir* ExportRun::inputs_ = nullptr;

TEST_F(ExportRun, CommaDelimitedTablesAreTheReferenceByteForByteAndNoFileIsTouched) {
  // A file of the first choice of name stays as it is.
  std::ofstream(Out() + "/FuzzyData_Class2.csv") << "keep me";
  auto actions = FilledDialog("Comma-Delimited (*.csv)", Out());
  actions.push_back(Act("frmReportDialog", "press", "cmdOK"));
  const HostRun run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;

  EXPECT_EQ(os::ReadFile(Out() + "/FuzzyData_Class2.csv"), "keep me");
  const std::pair<const char*, const char*> tables[] = {{"FuzzyData_Class1.csv", "FuzzyData_Class1.csv"},
                                                        {"FuzzyData_Class2_2.csv", "FuzzyData_Class2.csv"},
                                                        {"FuzzyData_Class3.csv", "FuzzyData_Class3.csv"}};
  for (const auto& [written, expected] : tables)
    EXPECT_EQ(os::ReadFile(Out() + "/" + written), os::ReadFile(In("expected/") + expected)) << written;
  // Category 9 has no cell; no temporary grid, no info folder is left.
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"FuzzyData_Class1.csv", "FuzzyData_Class2.csv",
                                                  "FuzzyData_Class2_2.csv", "FuzzyData_Class3.csv"}));
  for (const char* line :
       {"  Slope Class Value = 3", "       aka [Name] = Ridges {top}", "      Saved To " /* followed by the path */,
        "  --> [landsat__B], From Data Source "
        "'landsat [Band 2]'",
        "Output Tables:   [Comma-delimited text format, *.csv]"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  EXPECT_EQ(run.out.find("Slope Class Value = 9"), std::string::npos);
  EXPECT_NE(run.out.find("Saved To " + Out() + "/FuzzyData_Class2_2.csv"), std::string::npos);

  // The four settings are remembered in the document.
  const json document = json::parse(os::ReadFile(Map()));
  const auto& stream = document["extensions"]["Quarnel.clsExtension"];
  bool folder = false;
  for (const auto& v : stream) folder = folder || (v["vt"] == "BSTR" && v["v"] == Out());
  EXPECT_TRUE(folder);
}

TEST_F(ExportRun, AScriptTakesEveryPathOfTheDialogRefusalsAndQuestionIncluded) {
  // "bare" is soils without its projection file.
  for (const char* ext : {".shp", ".shx", ".dbf"})
    std::filesystem::copy_file(In(std::string("soils") + ext), dir_ / (std::string("bare") + ext));
  std::string args = "new --force " + Map() + " --raster " + In("classes.tif") + " --raster " + In("elev.tif");
  args += " --features " + In("soils.shp") + " --features " + dir_ / "bare.shp";
  ASSERT_EQ(RunHost(args).exitCode, 0);

  const char* picker = "frmRadudoruzedaLayerID";
  auto add = [&](json& a, const char* layer) {
    a.push_back(Act(kDialog, "press", "cmdAdd"));
    if (!*layer) return a.push_back(json{{"form", picker}, {"do", "close"}});
    a.push_back(Act(picker, "pick", "lbxLayers") + json{{"text", layer}});
    a.push_back(Act(picker, "pick", "lbxFields") + json{{"text", "clay"}});
    a.push_back(Act(picker, "press", "cmdOK"));
  };
  auto rows = [&](json& a, int count) {
    a.push_back(Act(kDialog, "assert", "lbxFeatureClasses") + json{{"property", "ListCount"}, {"equals", count}});
  };
  json a = json::array();
  a.push_back(Act(kDialog, "pick", "cbxTemplate") + json{{"text", "classes"}});
  a.push_back(Act(kDialog, "check", "lbxLayers") + json{{"index", 0}, {"value", true}});
  add(a, "soils");
  add(a, "");  // the picker closed: no row
  add(a, "soils");
  rows(a, 2);
  a.push_back(Act(kDialog, "press", "cmdClearAll"));
  rows(a, 0);
  add(a, "bare");
  add(a, "soils");
  a.push_back(Act(kDialog, "pick", "lbxFeatureClasses") + json{{"index", 1}});
  a.push_back(Act(kDialog, "press", "cmdDelete"));
  rows(a, 1);
  a.push_back(Act(kDialog, "press", "cmdManual"));
  a.push_back(Act(kDialog, "check", "chkClipData") + json{{"value", true}});
  a.push_back(Act(kDialog, "pick", "cbxClipLayer") + json{{"text", "1] soils"}});
  a.push_back(Act(kDialog, "pick", "cbxFormat") + json{{"text", "Comma-Delimited (*.csv)"}});
  a.push_back(Act(kDialog, "press", "cmdGetWorkspace"));
  a.push_back(json{{"do", "browse"}, {"answer", "cancel"}});
  a.push_back(Act(kDialog, "set", "txtOutput") + json{{"value", Out() + "/missing/"}});
  a.push_back(Act(kDialog, "press", "cmdOK"));
  a.push_back(json{{"do", "msgbox"}, {"answer", "OK"}, {"expect", "Failed to Open Workspace:"}});
  a.push_back(Act(kDialog, "press", "cmdGetWorkspace"));
  a.push_back(json{{"do", "browse"}, {"path", Out()}});
  a.push_back(Act(kDialog, "assert", "txtOutput") + json{{"property", "Text"}, {"equals", Out() + "/"}});
  a.push_back(Act(kDialog, "press", "cmdOK"));
  a.push_back(json{{"do", "msgbox"}, {"answer", "No"}, {"expect", "  --> bare\r\n"}});
  a.push_back(Act(kDialog, "press", "cmdOK"));
  a.push_back(json{{"do", "msgbox"}, {"answer", "Yes"}, {"expect", "Potential Problem:"}});
  a.push_back(Act("frmReportDialog", "press", "cmdOK"));
  const HostRun run = Run(a);
  ASSERT_EQ(run.exitCode, 0) << run.out;

  // Every category's table, with the raster's and the feature row's columns.
  EXPECT_EQ(OutFiles(),
            (std::vector<std::string>{"FuzzyData_Class1.csv", "FuzzyData_Class2.csv", "FuzzyData_Class3.csv"}));
  EXPECT_EQ(os::ReadFile(Out() + "/FuzzyData_Class1.csv").substr(0, 11), "elev,bare\r\n");
  EXPECT_EQ(run.out.find("  2] "), std::string::npos) << "one feature row is left";
  for (const char* line : {"  1] bare,  Attribute Field = [clay]", "Option to Clip Data to Polygon Layer: TRUE",
                           "  --> Clip Layer = 'soils'", "Shell open: "})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

// The records of a dBASE table through OGR, written as the CSV writes them.
std::string DbfAsCsv(const std::string& path) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
  if (!ds) return "cannot open " + path;
  OGRLayer* layer = ds->GetLayer(0);
  std::string text;
  auto* defn = layer->GetLayerDefn();
  for (int i = 0; i < defn->GetFieldCount(); ++i) {
    text += (i ? "," : "") + std::string(defn->GetFieldDefn(i)->GetNameRef());
    EXPECT_EQ(defn->GetFieldDefn(i)->GetWidth(), 20);
    EXPECT_EQ(defn->GetFieldDefn(i)->GetPrecision(), 8);
  }
  text += "\r\n";
  for (auto& feature : *layer) {
    for (int i = 0; i < defn->GetFieldCount(); ++i)
      text += (i ? "," : "") + os::FormatNumber(feature->GetFieldAsDouble(i), "0.00000000");
    text += "\r\n";
  }
  return text;
}

TEST_F(ExportRun, DBaseTablesHoldTheSameRecordsAndStayInTheDocumentWithTheCombinedLayer) {
  auto actions = FilledDialog("dBASE (*.dbf)", Out(), true);
  actions.push_back(Act("frmReportDialog", "press", "cmdOK"));
  const HostRun run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  for (int v : {1, 2, 3}) {
    const std::string name = "FuzzyData_Class" + std::to_string(v);
    EXPECT_EQ(DbfAsCsv(Out() + "/" + name + ".dbf"), os::ReadFile(In("expected/" + name + ".csv"))) << name;
  }
  EXPECT_NE(run.out.find("Output Tables:   [dBASE format, *.dbf]"), std::string::npos);

  const json document = json::parse(os::ReadFile(Map()));
  const auto& map = document["maps"][0];
  EXPECT_EQ(map["layers"][0]["name"], "Combined");
  ASSERT_EQ(map["standaloneTables"].size(), 3u);
  EXPECT_EQ(map["standaloneTables"][0]["name"], "FuzzyData_Class1");
  ASSERT_EQ(document["tableWindows"].size(), 3u);
  EXPECT_EQ(document["tableWindows"][2]["table"], "FuzzyData_Class3");
  EXPECT_EQ(document["tableWindows"][2]["selectionAction"], 2);
}

TEST_F(ExportRun, RReadsTheCommaDelimitedAndTheDBaseFormAlikeAndClustersThemAsTheReference) {
  if (!fixtures::HaveProgram("Rscript")) GTEST_SKIP() << "Rscript is not installed";
  auto csv = FilledDialog("Comma-Delimited (*.csv)", Out());
  csv.push_back(Act("frmReportDialog", "press", "cmdOK"));
  ASSERT_EQ(Run(csv).exitCode, 0);
  auto dbf = FilledDialog("dBASE (*.dbf)", Out());
  dbf.push_back(Act("frmReportDialog", "press", "cmdOK"));
  ASSERT_EQ(Run(dbf).exitCode, 0);

  const std::string script = dir_ / "check.R";
  std::ofstream(script)
      << "suppressMessages({library(foreign); library(e1071)})\n"
         "for (v in 1:3) {\n"
         "  a <- read.csv(sprintf('" +
             Out() +
             "/FuzzyData_Class%d.csv', v))\n"
             "  b <- foreign::read.dbf(sprintf('" +
             Out() +
             "/FuzzyData_Class%d.dbf', v))\n"
             "  r <- read.csv(sprintf('" +
             In("expected") +
             "/FuzzyData_Class%d.csv', v))\n"
             "  stopifnot(identical(names(a), names(b)), nrow(a) == nrow(b))\n"
             "  cat(v, max(abs(as.matrix(a) - as.matrix(b))), '')\n"
             "  set.seed(7); ca <- cmeans(as.matrix(a), 2, m = 2)\n"
             "  set.seed(7); cr <- cmeans(as.matrix(r), 2, m = 2)\n"
             "  cat(max(abs(ca$centers - cr$centers)), max(abs(ca$membership - cr$membership)), '\\n')\n"
             "}\n";
  const auto r = fixtures::RunCommand("Rscript --vanilla " + script + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "1 0 0 0 \n2 0 0 0 \n3 0 0 0 \n");
}

TEST_F(ExportRun, StopInEitherPassEndsWithTheCancelTextAndLeavesOnlyClosedTables) {
  // Pass 1 of this fixture yields to the message loop about 30 times after
  // the dialog's OK (steps, meter redraws, and more on a slower machine: its
  // long engine steps keep the meter alive every 100 ms); pass 2 then once
  // per row of the template's 7. A Stop after `pumps` pumps: the names of
  // the tables it left.
  const auto stopAfter = [&](int pumps) {
    SCOPED_TRACE("a Stop after " + std::to_string(pumps) + " pumps");
    os::DeleteTree(Out());
    os::CreateFolder(Out());
    auto actions = FilledDialog("Comma-Delimited (*.csv)", Out());
    actions.push_back(Act(kMeter, "press", "cmdStop") + json{{"afterPumps", pumps}});
    // Pass 2 looks at the Stop button once 2 seconds have passed.
    actions.push_back(json{{"do", "wait"}, {"ms", 3000}, {"afterPumps", 1}});
    // Once the viewer shows the cancel text, the meter offers Close.
    actions.push_back(Act("frmReportDialog", "assert", "cmdOK") + json{{"property", "Enabled"}, {"equals", true}});
    actions.push_back(Act(kMeter, "assert", "cmdStop") + json{{"property", "Caption"}, {"equals", "Close"}});
    actions.push_back(Act(kMeter, "press", "cmdStop"));
    actions.push_back(Act("frmReportDialog", "press", "cmdOK"));
    const HostRun run = Run(actions);
    const auto files = OutFiles();
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Exited Function Prematurely..."), std::string::npos) << run.out;
    // The cancel text names every table the Stop left partial, and no other.
    EXPECT_EQ(run.out.find("is partial") != std::string::npos, !files.empty()) << run.out;
    for (const auto& f : files) {
      EXPECT_NE(run.out.find("The table " + Out() + "/" + f + " is partial"), std::string::npos) << run.out;
      EXPECT_EQ(f.rfind("FuzzyData_Class", 0), 0u) << f;  // no temporary grid, nor its claim
      if (f.rfind("FuzzyData_Class", 0) != 0) continue;
      const std::string text = os::ReadFile(Out() + "/" + f);
      const std::string expected = os::ReadFile(In("expected/") + f);
      EXPECT_EQ(expected.compare(0, text.size(), text), 0) << f << " is not a prefix of the full table";
      EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << f;
    }
    return files;
  };
  // Early in pass 1: nothing is written, and nothing is left.
  EXPECT_EQ(stopAfter(5), std::vector<std::string>{});
  // Later, 3 pumps at a time (fewer than pass 2 takes) until the Stop falls
  // in pass 2: every Stop before it leaves nothing, and that one partial
  // tables.
  bool inPass2 = false;
  for (int pumps = 20; pumps <= 150 && !inPass2 && !HasFailure(); pumps += 3) inPass2 = !stopAfter(pumps).empty();
  EXPECT_TRUE(inPass2) << "no Stop fell in pass 2";
}

}  // namespace
