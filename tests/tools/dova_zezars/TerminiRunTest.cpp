// The termini tool as a user runs it: quarnel-host runs "Identify Termini
// Polygons..." on real files, its dialog answered by a script. The shapefile
// is checked by the reference script and by ogrinfo, the report read from
// standard output, the layer from the saved document; a second run opens
// with the settings the first remembered.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/os/Files.h"
#include "platform/os/Locale.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/tools/dova_zezars/TerminiFixtures.h"

namespace quarnel {
namespace {

using namespace termini_fixtures;
using nlohmann::json;

const char* const kDialog = "frmIdentifyTermini";

json Act(const std::string& verb, const std::string& control, const json& more = json::object()) {
  json a = {{"form", kDialog}, {"do", verb}, {"control", control}};
  for (auto it = more.begin(); it != more.end(); ++it) a[it.key()] = it.value();
  return a;
}

class TerminiRun : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteTerrain(dir_ / "terrain.tif", kTerrain);
    WriteBlocks(dir_ / "blocks.shp", "26912 '" + Rect(0, 0, 6, 8) + "' '" + Rect(6, 0, 12, 8) + "'");
    const auto made = fixtures::RunCommand(std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host new " + Map() +
                                           " --raster " + dir_ / "terrain.tif" + " --features " + dir_ / "blocks.shp");
    ASSERT_EQ(made.status, 0) << made.output;
    os::CreateFolder(Out());
  }

  // Runs the command with the dialog filled, then `after` (the report or a
  // cancel); returns the exit code and standard output.
  std::pair<int, std::string> Run(const json& actions) {
    json script = {{"clock", "fake"}, {"start", "2024-05-01T09:00:00"}, {"actions", actions}};
    std::ofstream(dir_ / "script.json") << script.dump(1);
    const auto run = fixtures::RunCommand(std::string(QUARNEL_BINARY_DIR) + "/bin/quarnel-host run " + Map() +
                                          " --command Quarnel.cmdTermini --script " + dir_ / "script.json");
    return {WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1, run.output};
  }
  static json Filled(double threshold, int size, const std::string& output) {
    return json::array({Act("pick", "cbxLayers", {{"text", "terrain"}}),
                        Act("set", "txtDataThreshold", {{"value", os::FormatGeneral(threshold)}}),
                        Act("pick", "cbxPolygons", {{"text", "blocks"}}),
                        Act("set", "txtThreshold", {{"value", std::to_string(size)}}),
                        Act("set", "txtOutput", {{"value", output}}), Act("press", "cmdOK")});
  }
  // The command's arguments with the dialog filled and the report closed.
  std::string FilledRun(double threshold, int size) {
    auto actions = Filled(threshold, size, Out() + "/Termini.shp");
    actions.push_back({{"form", "frmReportDialog"}, {"do", "press"}, {"control", "cmdOK"}});
    json script = {{"clock", "fake"}, {"start", "2024-05-01T09:00:00"}, {"actions", actions}};
    std::ofstream(dir_ / "script.json") << script.dump(1);
    return "run " + Map() + " --command Quarnel.cmdTermini --script " + dir_ / "script.json";
  }
  std::string Map() const { return dir_ / "map.json"; }
  std::string Out() const { return dir_ / "out"; }

  fixtures::TempDir dir_;
};

TEST_F(TerminiRun, TheShapefileTheReportTheLayerAndTheRememberedSettings) {
  auto actions = Filled(5, 30, Out() + "/Termini.shp");
  actions.push_back({{"form", "frmReportDialog"}, {"do", "press"}, {"control", "cmdOK"}});
  const auto [code, out] = Run(actions);
  ASSERT_EQ(code, 0) << out;
  EXPECT_NE(out.find("-- Land Facet Termini Analysis Complete --"), std::string::npos) << out;
  EXPECT_NE(out.find("Size Threshold = 30%"), std::string::npos) << out;
  EXPECT_EQ(out.find("\\par"), std::string::npos) << "the report is printed as plain text";

  const auto verdict = fixtures::RunCommand(Reference() + " check " + dir_ / "terrain.tif" + " 1 " +
                                            dir_ / "blocks.shp" + " 5 30 " + Out() + "/Termini.shp 2>&1");
  EXPECT_EQ(verdict.status, 0) << verdict.output;
  const auto info = fixtures::RunCommand("ogrinfo -ro -so -al " + Out() + "/Termini.shp 2>&1");
  EXPECT_NE(info.output.find("Unique_ID: Integer"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Hab_Block: Integer"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("UTM zone 12N"), std::string::npos) << info.output;
  EXPECT_NE(os::ReadFile(Map()).find("\"Termini\""), std::string::npos) << "the layer is in the saved document";
  EXPECT_EQ(os::ListEntries(Out()).size(), 5u) << "the shapefile's files only, no temporary polygons";

  // The next opening shows what this one remembered.
  const auto [again, text] =
      Run(json::array({Act("assert", "txtThreshold", {{"property", "Text"}, {"equals", "30"}}),
                       Act("assert", "txtDataThreshold", {{"property", "Text"}, {"equals", "5"}}),
                       Act("assert", "txtOutput", {{"property", "Text"}, {"equals", Out() + "/Termini_2.shp"}}),
                       Act("press", "cmdCancel")}));
  EXPECT_EQ(again, 0) << text;
}

TEST_F(TerminiRun, NoCandidateInEitherBlockGivesTheNoPolygonsReportAndNoShapefile) {
  auto actions = Filled(9, 50, Out() + "/Termini.shp");
  actions.push_back({{"form", "frmReportDialog"}, {"do", "press"}, {"control", "cmdOK"}});
  const auto [code, out] = Run(actions);
  ASSERT_EQ(code, 0) << out;
  EXPECT_NE(out.find("-- No Density Polygons found in either Wildland Block --"), std::string::npos) << out;
  EXPECT_TRUE(os::ListEntries(Out()).empty());
}

// A disk that fills up at any point of the run, or a single file that gets
// no room while the others do (the disk as it is when space comes and goes),
// fails the run with the write error and leaves the folder as it was:
// neither the temporary polygons nor part of the termini shapefile. A table
// whose header never reached the disk once ended the run with "Invalid use
// of Null" (the temporary polygons' values read back), or let it report
// success over an empty Termini.dbf; a lost .prj went unnoticed.
TEST_F(TerminiRun, AFullDiskFailsTheRunWithTheWriteErrorAndLeavesNothing) {
  const std::string args = FilledRun(5, 30);
  const auto failedCleanly = [&](const fixtures::HostRun& run, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_NE(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("20004"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Invalid use of Null"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Termini Function Failed..."), std::string::npos) << run.out;
    EXPECT_TRUE(os::ListEntries(Out()).empty()) << run.out;
  };
  const auto last = fixtures::SweepRoom(args, Out(), 250, 60, [&](const fixtures::HostRun& run, int64_t room) {
    failedCleanly(run, "room " + std::to_string(room));
  });
  ASSERT_EQ(last.exitCode, 0) << last.out;
  EXPECT_EQ(os::ListEntries(Out()).size(), 5u);
  os::DeleteFilesIn(Out());

  for (const char* file :
       {"temp_polygons.dbf", "temp_polygons.shx", "temp_polygons.cpg", "Termini.dbf", "Termini.shp", "Termini.prj"})
    failedCleanly(fixtures::RunHostOnFullDisk(args, Out(), 0, file), std::string("no room for ") + file);
}

// A run killed while it held its temporary polygons left them for good; now
// they are claimed under their name, and the next run in the folder removes
// what a process that no longer runs claimed. An unclaimed file of such a
// name (the user's, or left by an older version) stays.
TEST_F(TerminiRun, TheTemporaryPolygonsOfADeadRunGoWithTheNextRun) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  const std::string dead = std::to_string(child);
  for (const char* extension : {".shp", ".shx", ".dbf"}) {
    std::ofstream(Out() + "/temp_polygons" + extension) << "half";
    std::ofstream(Out() + "/temp_polygons_3" + extension) << "kept";
  }
  std::ofstream(Out() + "/.temp_polygons.shp.quarnel-temporary-" + dead) << "";
  const auto run = fixtures::RunHost(FilledRun(5, 30));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  auto left = os::ListEntries(Out());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Termini.cpg", "Termini.dbf", "Termini.prj", "Termini.shp", "Termini.shx",
                                            "temp_polygons_3.dbf", "temp_polygons_3.shp", "temp_polygons_3.shx"}));
}

}  // namespace
}  // namespace quarnel
