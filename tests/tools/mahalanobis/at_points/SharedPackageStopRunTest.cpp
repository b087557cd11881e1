// Stop pressed while distances at points go into a new field of a
// GeoPackage layer (3,000 points, written by OGR) that another program
// writes to meanwhile: that program commits a row to another table of the
// package while the run writes (Python's sqlite3, waiting for the lock as
// programs do). The run's own change goes, the new field, and nothing else:
// the other program's row stays.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

using fixtures::Act;
using fixtures::operator+;
using nlohmann::json;

// The lines a Python one-liner prints about the package (sqlite3 only).
std::string AskPackage(const std::string& package, const std::string& code) {
  const auto run = fixtures::RunCommand("/usr/bin/python3 -c \"import sqlite3; c = sqlite3.connect('" + package +
                                        "'); " + code + "\" 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

TEST(SharedPackageStop, StopUndoesTheRunsFieldAndKeepsWhatAnotherProgramCommittedMeanwhile) {
  fixtures::TempDir dir;
  ASSERT_EQ(fixtures::WriteSharedPackageData(dir.path()), "");
  const std::string here = std::string(QUARNEL_SOURCE_DIR) + "/tests/tools/mahalanobis/at_points/";
  ASSERT_EQ(fixtures::WriteSitesStatisticsTables(dir.path()), "");
  const std::string map = dir / "map.json", package = dir / "shared.gpkg";
  ASSERT_EQ(fixtures::RunHost("new '" + map + "' --raster '" + (dir / "dem.tif") + "' --raster '" +
                              (dir / "relief.tif") + "' --features '" + package + "/pts' --table '" +
                              (dir / "Means.dbf") + "' --table '" + (dir / "Covariance.dbf") + "'")
                .exitCode,
            0);
  const std::string pointsBefore = AskPackage(package, "print(c.execute('SELECT fid, PID FROM pts').fetchall())");

  // The other program, in the background: it commits once the run writes.
  const std::string helper = dir / "helper";
  ASSERT_EQ(std::system(("(/usr/bin/python3 " + here + "commit_meanwhile.py '" + package + "' D2 >'" + helper +
                         ".out' 2>&1; echo $? >'" + helper + ".rc') &")
                            .c_str()),
            0);

  const std::string p = "frmCovSourceVector", v = "frmGridLayersBasic", o = "frmPointOutputOptions";
  const json actions = json::array(
      {Act(p, "pick", "lbxPointLayers") + json{{"index", 0}}, Act(p, "pick", "lbxMean") + json{{"text", "1]  Means"}},
       Act(p, "pick", "lbxCov") + json{{"text", "1]  Covariance"}}, Act(p, "press", "cmdOK"),
       Act(v, "select", "lbxSingleBandLayers") + json{{"index", 0}, {"value", true}},
       Act(v, "select", "lbxSingleBandLayers") + json{{"index", 1}, {"value", true}}, Act(v, "press", "cmdAdd"),
       Act(v, "press", "cmdOK"), Act(o, "option", "optNewField"), Act(o, "set", "txtFieldName") + json{{"value", "D2"}},
       Act(o, "press", "cmdOK"),
       // Amid the points, with the field added: time for the other program.
       json{{"do", "wait"}, {"ms", 3000}, {"afterPumps", 12}},
       Act("frmKelProgressMeter", "press", "cmdStop") + json{{"afterPumps", 1}},
       Act("frmReportDialog", "press", "cmdOK")});
  std::ofstream(dir / "script.json") << json{{"clock", "real"}, {"actions", actions}}.dump(1);
  const auto run = fixtures::RunHost("run '" + map + "' --command Quarnel.cmdMahalAtPoints --script '" +
                                     (dir / "script.json") + "'");
  for (int i = 0; i < 700 && access((helper + ".rc").c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Exited Function Prematurely"), std::string::npos) << run.out;
  // It saw the run write, and committed.
  EXPECT_EQ(os::ReadFile(helper + ".out"), "committed\n");

  EXPECT_EQ(AskPackage(package, "print([r[0] for r in c.execute('SELECT note FROM notes ORDER BY fid')])"),
            "['written before the run', 'written while the run ran']\n");
  EXPECT_EQ(AskPackage(package, "print([r[1] for r in c.execute('PRAGMA table_info(pts)')])"),
            "['fid', 'geom', 'PID']\n");
  EXPECT_EQ(AskPackage(package, "print(c.execute('SELECT fid, PID FROM pts').fetchall())"), pointsBefore);
  EXPECT_EQ(AskPackage(package, "print(c.execute('PRAGMA integrity_check').fetchall())"), "[('ok',)]\n");
}

}  // namespace
