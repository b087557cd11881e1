// The distances-at-points command as a user runs it: quarnel-host answers
// the three steps from a script, on the landscape at_points_fixture.py
// writes, with statistics R computed from other samples (the cells of one
// category): Cancel or the close box at each step, Back through every step
// with the choices kept and one run, and runs whose every squared distance
// must be R's mahalanobis() of the samples the fixture found at the points
// with GDAL, OSR and NumPy, the output read back by R's read.dbf.

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/HostScripts.h"

namespace {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

// The three wizard steps in the order a run meets them, then the report form whose OK closes a
// completed run.
const char* const kSource = "frmCovSourceVector";
const char* const kVariables = "frmGridLayersBasic";
const char* const kOutput = "frmPointOutputOptions";
const char* const kReport = "frmReportDialog";

// Step 1: the point layer (0 points, 1 points_geo, 2 far_points,
// 3 far_points_geo), the tables, Next.
json Source(int layer, bool selectedOnly) {
  // The point layer is picked by its row, counted from 0, while the tables are picked by their
  // list text. That text includes the number and the two spaces after the bracket, so adding a
  // table that lists earlier would break the match.
  json a = json::array({Act(kSource, "pick", "lbxPointLayers") + json{{"index", layer}}});
  if (selectedOnly) a.push_back(Act(kSource, "option", "optUseSelected"));
  a.push_back(Act(kSource, "pick", "lbxMean") + json{{"text", "1]  means"}});
  a.push_back(Act(kSource, "pick", "lbxCov") + json{{"text", "1]  cov"}});
  a.push_back(Act(kSource, "press", "cmdOK"));
  return a;
}

// Step 2: elev, band 2 of multi, soils.CLAY and geo, in the tables' order;
// geo lies in another reference, which the step asks about (OK goes on).
json Variables(const char* cellValues) {
  // The index 2 appears twice for the raster list but means band 2 of multi before the first Add
  // and geo after it. An index here holds just for the list as it stands at that moment, so moving
  // an action changes which layer is taken.
  return json::array({Act(kVariables, "select", "lbxSingleBandLayers") + json{{"index", 0}},
                      Act(kVariables, "select", "lbxSingleBandLayers") + json{{"index", 2}},
                      Act(kVariables, "press", "cmdAdd"), Act(kVariables, "tab", "TabStrip1") + json{{"index", 2}},
                      Act(kVariables, "pick", "lbxPolygonThemes") + json{{"text", "1] soils"}},
                      Act(kVariables, "pick", "lbxFields") + json{{"text", "CLAY"}}, Act(kVariables, "press", "cmdAdd"),
                      Act(kVariables, "tab", "TabStrip1") + json{{"index", 1}},
                      Act(kVariables, "select", "lbxSingleBandLayers") + json{{"index", 2}},
                      Act(kVariables, "press", "cmdAdd"), Act(kVariables, "option", cellValues),
                      Act(kVariables, "press", "cmdOK"),
                      json{{"do", "msgbox"}, {"answer", "OK"}, {"expect", "Multiple Spatial References"}}});
}

// Copies the actions one by one, since pushing `more` as a whole would nest an array inside the
// script where the host expects a flat list of actions.
void Append(json& actions, const json& more) {
  for (const auto& a : more) actions.push_back(a);
}

// The landscape and the tables are made once for the suite and then read from `inputs_`, while
// each test gets its own `dir_` with copies of the point layers, a map and an empty output folder.
// A test can therefore add fields to its points without touching what the next one sees.
class AtPointsCommandRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GDALAllRegister();
    inputs_ = new fixtures::TempDir;
    const std::string here = std::string(QUARNEL_SOURCE_DIR) + "/tests/tools/mahalanobis/at_points/";
    const std::string shared = std::string(QUARNEL_SOURCE_DIR) + "/tests/tools/mahalanobis/shared/";
    // Standard error is joined to standard output so that the script's own message shows up in the
    // assertion when it fails.
    const auto made =
        fixtures::RunCommand("/usr/bin/python3 " + here + "at_points_fixture.py " + inputs_->path() + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    // The statistics of the forest cells, as tables in the map.
    const std::string prefix = In("samples/forest");
    // R gets the forest samples and a prefix, and leaves its results beside them under that prefix
    // with _means.csv and _cov.csv added, which are the two files read next.
    const auto r =
        fixtures::RunCommand("Rscript " + shared + "statistics_reference.R " + prefix + ".csv " + prefix + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::vector<fixtures::FieldValue>> means, cov;
    std::istringstream meanLines(os::ReadFile(prefix + "_means.csv")), covLines(os::ReadFile(prefix + "_cov.csv"));
    // Each line becomes a table row of a single value. std::stod throws on text, so both files
    // must hold bare numbers without a header.
    for (std::string line; std::getline(meanLines, line);) means.push_back({std::stod(line)});
    for (std::string line; std::getline(covLines, line);) {
      std::vector<fixtures::FieldValue> row;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
      cov.push_back(row);
    }
    using fixtures::FieldSpec;
    // The table fields follow the order in which Variables adds its layers: elev, band 2 of multi,
    // soils, geo. Reordering one side without the other would pair a variable with the wrong mean
    // and variances.
    fixtures::WriteDbf(In("means.dbf"), {{"Means", FieldSpec::Real}}, means);
    fixtures::WriteDbf(
        In("cov.dbf"),
        {{"elev", FieldSpec::Real}, {"multi_2", FieldSpec::Real}, {"soils", FieldSpec::Real}, {"geo", FieldSpec::Real}},
        cov);
  }
  static void TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
  }

  void SetUp() override {
    // The runs write into copies of the point layers.
    for (const char* layer : {"points", "points_geo", "far_points", "far_points_geo"})
      for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(In(std::string(layer) + ext), dir_ / (std::string(layer) + ext));
    std::string args = "new " + Map();
    for (const char* r : {"elev.tif", "multi.tif", "flat.tif", "geo.tif", "land.tif"}) args += " --raster " + In(r);
    // The order of the feature layers sets the rows that Source picks. The soils are polygons and
    // take no row in the point list, so points, points_geo, far_points and far_points_geo become 0
    // to 3.
    args += " --features " + In("soils.shp");
    for (const char* f : {"points.shp", "points_geo.shp", "far_points.shp", "far_points_geo.shp"})
      args += " --features " + dir_ / f;
    for (const char* t : {"means.dbf", "cov.dbf"}) args += " --table " + In(t);
    ASSERT_EQ(fixtures::RunHost(args).exitCode, 0);
    // The folder starts empty, which lets a test compare its whole listing with the files one run
    // should write.
    os::CreateFolder(Out());
  }

  // Writes the actions to a script file and has the host run the command on this test's map. The
  // clock is faked from a fixed start, so the run does not depend on the time of day.
  fixtures::HostRun Run(const json& actions) {
    const json script = {{"clock", "fake"}, {"start", "2024-05-01T09:00:00"}, {"actions", actions}};
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before the host reads it.
    std::ofstream(dir_ / "script.json") << script.dump(1);
    return fixtures::RunHost("run " + Map() + " --command Quarnel.cmdMahalAtPoints --script " + dir_ / "script.json");
  }

  // Selects the features of `layer` whose PID is one of `pids`.
  void SelectInDocument(const std::string& layer, const std::vector<int>& pids) {
    // The map document keeps a selection as feature ids, while the tests name points by PID, so
    // the ids are looked up in the shapefile first.
    std::vector<int64_t> ids;
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir_ / layer + ".shp").c_str(), GDAL_OF_VECTOR));
    for (auto& f : *ds->GetLayer(0))
      if (std::count(pids.begin(), pids.end(), f->GetFieldAsInteger("PID"))) ids.push_back(f->GetFID());
    // PIDs that match nothing would leave the selection empty, and the test would no longer be
    // about selected points.
    ASSERT_FALSE(ids.empty());
    // Edits the map file that SetUp had the host write, so this has to be called before Run, which
    // opens that file.
    json document = json::parse(os::ReadFile(Map()));
    for (auto& l : document["maps"][0]["layers"])
      if (l["name"] == layer) l["selection"] = ids;
    std::ofstream(Map()) << document.dump(1);
  }

  // The run's values in `field` of `result` against R's on the samples.
  static void ExpectRsDistances(const std::string& result, const std::string& field, const std::string& samples) {
    const std::string here = std::string(QUARNEL_SOURCE_DIR) + "/tests/tools/mahalanobis/at_points/";
    // The comparison takes place in the R script, which gets the run's output, the samples and the
    // same two tables the map holds. On this side its exit status and the number of lines it
    // prints are checked, so that a comparison of next to nothing cannot pass.
    const auto r =
        fixtures::RunCommand("Rscript " + here + "at_points_reference.R " + result + " " + field + " " +
                             In("samples/" + samples + ".csv") + " " + In("means.dbf") + " " + In("cov.dbf") + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    // Enough points to mean something, some of them incomplete.
    EXPECT_GT(std::count(r.output.begin(), r.output.end(), '\n'), 5) << r.output;
  }

  // Usable between the suite's set-up and tear-down, while `inputs_` points to a folder.
  static std::string In(const std::string& name) { return *inputs_ / name; }
  std::string Map() const { return dir_ / "map.json"; }
  std::string Out() const { return dir_ / "out"; }

  static fixtures::TempDir* inputs_;
  fixtures::TempDir dir_;
};

fixtures::TempDir* AtPointsCommandRun::inputs_ = nullptr;

TEST_F(AtPointsCommandRun, CancelOrTheCloseBoxAtAnyStepEndsTheWizardWithoutARun) {
  json toStep2 = Source(0, false);
  json toStep3 = toStep2;
  Append(toStep3, Variables("optExact"));
  // Pairs a step with the actions that lead up to it. The first step opens with the command and
  // needs none, hence the null. With two ways to leave, that makes six runs on the same map.
  const std::pair<const char*, const json*> steps[] = {{kSource, nullptr}, {kVariables, &toStep2}, {kOutput, &toStep3}};
  for (const auto& [form, before] : steps) {
    for (const bool closeBox : {false, true}) {
      SCOPED_TRACE(std::string(form) + (closeBox ? " close box" : " Cancel"));
      json actions = before ? *before : json::array();
      // Closing acts on the form itself and names no control, so this action is built by hand,
      // whereas Cancel is a press on a button.
      actions.push_back(closeBox ? json{{"form", form}, {"do", "close"}} : Act(form, "press", "cmdCancel"));
      const auto run = Run(actions);
      ASSERT_EQ(run.exitCode, 0) << run.out;
      EXPECT_EQ(run.out.find("Mahalanobis at Points Complete"), std::string::npos) << run.out;
      // No table name is typed in these scripts, so a run that went ahead regardless would write
      // under the name the output step proposes.
      EXPECT_FALSE(std::filesystem::exists(dir_ / "M_Distance_Values.dbf"));
    }
  }
}

TEST_F(AtPointsCommandRun, AllPointsWithExactValuesIntoANewDbaseTableAreRsDistances) {
  json actions = Source(2, false);
  Append(actions, Variables("optExact"));
  // The path is typed without an extension and the table is read back as dist.dbf. No action picks
  // the link field either, so the [PID] expected in the report is the step's own default.
  Append(actions, json::array({Act(kOutput, "option", "optNewTable"),
                               Act(kOutput, "set", "txtNewTable") + json{{"value", Out() + "/dist"}},
                               Act(kOutput, "press", "cmdOK"), Act(kReport, "press", "cmdOK")}));
  const auto run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ExpectRsDistances(Out() + "/dist.dbf", "Mahal", "at_points_exact");
  for (const char* line : {"-- Mahalanobis at Points Complete --", "Points Layer: far_points", "4] RASTER: geo",
                           "Raster Cell Value Option: Use Exact Cell Value", "Link ID Field = [PID]",
                           "WARNING: Missing data for the following Point OID values:"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST_F(AtPointsCommandRun, SelectedPointsInAnotherReferenceInterpolatedIntoANewFieldAreRsDistances) {
  // The selection must be in the map file before the run starts, and the `true` given to Source
  // then chooses the option that uses it.
  SelectInDocument("far_points_geo", {2, 3, 5, 6, 8, 9, 12, 13, 17, 20, 21, 25, 28});
  json actions = Source(3, true);
  Append(actions, Variables("optNeighborhood"));
  Append(actions, json::array({Act(kOutput, "option", "optNewField"),
                               Act(kOutput, "set", "txtFieldName") + json{{"value", "D2"}},
                               Act(kOutput, "press", "cmdOK"), Act(kReport, "press", "cmdOK")}));
  const auto run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // A new field goes into the point layer's own table, so the distances are read from this test's
  // copy of far_points_geo.dbf and not from the output folder.
  ExpectRsDistances(dir_ / "far_points_geo.dbf", "D2", "at_points_interp");
  EXPECT_NE(run.out.find("Only Analyze Selected:  TRUE"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Interpolate from Four Points"), std::string::npos) << run.out;
}

// An existing field holding an earlier run's distances: the points this run
// gives no distance (missing data) read Null afterwards, never the old
// value, and the report counts them.
TEST_F(AtPointsCommandRun, AnExistingFieldKeepsNoEarlierDistanceAtAPointWithoutData) {
  {
    // The inner block closes the dataset before the host opens the same file, so that the new
    // field and its values have been written out by then.
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open((dir_ / "far_points.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    // The field keeps 8 decimals because the output step refuses an existing field with fewer than
    // the distances are written with.
    OGRFieldDefn old("OLD", OFTReal);
    old.SetWidth(19);
    old.SetPrecision(8);
    ASSERT_EQ(layer->CreateField(&old), OGRERR_NONE);
    for (auto& f : *layer) {
      // 123.5 has an exact binary form, so the later test for inequality cannot be upset by
      // rounding when the value is stored and read.
      f->SetField("OLD", 123.5);
      ASSERT_EQ(layer->SetFeature(f.get()), OGRERR_NONE);
    }
  }
  json actions = Source(2, false);
  Append(actions, Variables("optExact"));
  Append(actions, json::array({Act(kOutput, "option", "optAddToExisting"),
                               Act(kOutput, "pick", "cbxExistingFields") + json{{"text", "1:  [OLD]"}},
                               Act(kOutput, "press", "cmdOK"), Act(kReport, "press", "cmdOK")}));
  const auto run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // Exactly the sampled points hold a value, each R's distance.
  ExpectRsDistances(dir_ / "far_points.dbf", "OLD", "at_points_exact");
  size_t points = 0, sampled = 0;
  {
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir_ / "far_points.shp").c_str(), GDAL_OF_VECTOR));
    for (auto& f : *ds->GetLayer(0)) {
      ++points;
      // OGR gives 0 for a Null field read as a double, so this shows that the old value is gone;
      // that the field was set to Null is taken from the report line below.
      EXPECT_NE(f->GetFieldAsDouble("OLD"), 123.5) << "PID " << f->GetFieldAsInteger("PID");
    }
    std::ifstream samples(In("samples/at_points_exact.csv"));
    // Counts the lines that are not empty, one for each sampled point, which holds because the
    // samples file has no header line.
    for (std::string line; std::getline(samples, line);) sampled += !line.empty();
  }
  // Both counts are unsigned, so the difference below needs more points than samples. With 28
  // points and 25 samples, say, the report would have to name 3. Equal counts would mean that no
  // point lacked data and the test showed nothing.
  ASSERT_GT(points, sampled);
  EXPECT_NE(run.out.find("Points Without a Distance: " + std::to_string(points - sampled) + " (the field set to Null)"),
            std::string::npos)
      << run.out;
}

TEST_F(AtPointsCommandRun, BackKeepsEveryStepsChoicesAndTheRunWritesOnce) {
  // Goes forward to step 3, back twice to step 1, and forward again with nothing chosen anew. The
  // assert actions check the kept mean table, the four variables and the typed path on the way.
  // Step 2 asks about the differing references each time its Next is pressed, so the script
  // answers that box twice.
  json actions = Source(0, false);
  Append(actions, Variables("optExact"));
  Append(actions,
         json::array({Act(kOutput, "option", "optNewTable"),
                      Act(kOutput, "set", "txtNewTable") + json{{"value", Out() + "/dist"}},
                      Act(kOutput, "press", "cmdBack"), Act(kVariables, "press", "cmdBack"),
                      Act(kSource, "assert", "lbxMean") + json{{"property", "ListIndex"}, {"equals", 0}},
                      Act(kSource, "press", "cmdOK"),
                      Act(kVariables, "assert", "lbxSelected") + json{{"property", "ListCount"}, {"equals", 4}},
                      Act(kVariables, "press", "cmdOK"),
                      json{{"do", "msgbox"}, {"answer", "OK"}, {"expect", "Multiple Spatial References"}},
                      Act(kOutput, "assert", "txtNewTable") + json{{"property", "Text"}, {"equals", Out() + "/dist"}},
                      Act(kOutput, "press", "cmdOK"), Act(kReport, "press", "cmdOK")}));
  const auto run = Run(actions);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // The whole folder is compared, so a second table under another name would fail the test as
  // surely as a missing one.
  EXPECT_EQ(os::ListEntries(Out()), (std::vector<std::string>{"dist.cpg", "dist.dbf"}));
}

}  // namespace
