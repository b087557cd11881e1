// A GeoPackage (written by OGR) that another program holds in an exclusive
// transaction (Python's sqlite3): new and add refuse it saying so, a run
// says why its layer is missing from the point lists, and once the other
// program lets go the package opens again.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/os/TextFiles.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RealDataRuns.h"

namespace {

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 600 && access(path.c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return access(path.c_str(), F_OK) == 0;
}

TEST(LockedPackage, NewAddAndARunSayThatAnotherProgramHoldsThePackageLocked) {
  fixtures::TempDir dir;
  ASSERT_EQ(fixtures::WriteSharedPackageData(dir.path()), "");
  const std::string package = dir / "shared.gpkg", map = dir / "map.json";
  ASSERT_EQ(fixtures::RunHost("new '" + map + "' --raster '" + (dir / "dem.tif") + "' --features '" + package + "/pts'")
                .exitCode,
            0);
  const std::string document = os::ReadFile(map);

  // The other program takes the package and keeps it until told to let go.
  const std::string locked = dir / "locked", release = dir / "release";
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import os, sqlite3, time; c = sqlite3.connect('" + package +
                         "', isolation_level=None); c.execute('BEGIN EXCLUSIVE'); open('" + locked +
                         "', 'w').close(); [time.sleep(0.05) for _ in range(2400) if not os.path.exists('" + release +
                         "')]; c.execute('ROLLBACK')\" >/dev/null 2>&1 &")
                            .c_str()),
            0);
  ASSERT_TRUE(WaitForFile(locked));
  const std::string refusal = "Cannot open '" + package + "' as a GeoPackage: another program holds the package locked";

  const auto fresh = fixtures::RunHost("new '" + (dir / "other.json") + "' --features '" + package + "/pts'");
  EXPECT_EQ(fresh.exitCode, 2);
  EXPECT_NE(fresh.out.find(refusal), std::string::npos) << fresh.out;
  EXPECT_NE(access((dir / "other.json").c_str(), F_OK), 0);

  const auto added = fixtures::RunHost("add '" + map + "' --features '" + package + "/pts' --name again");
  EXPECT_EQ(added.exitCode, 2);
  EXPECT_NE(added.out.find("cannot add '" + package + "/pts' as a feature layer: " + refusal), std::string::npos)
      << added.out;
  EXPECT_EQ(os::ReadFile(map), document);

  // The run's point list is empty, and the warning says why.
  const auto listed = fixtures::RunHost("controls '" + map + "' --command Quarnel.cmdMahalAtPoints");
  EXPECT_NE(listed.out.find("warning: the layer 'pts' cannot be used: " + refusal), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("lbxPointLayers  list box"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("1]  pts"), std::string::npos) << listed.out;

  fixtures::RunCommand("touch '" + release + "'");
  for (int i = 0; i < 100; ++i) {
    if (fixtures::RunHost("new '" + (dir / "probe.json") + "' --force --features '" + package + "/pts'").exitCode == 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const auto after = fixtures::RunHost("controls '" + map + "' --command Quarnel.cmdMahalAtPoints");
  EXPECT_EQ(after.out.find("warning"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("1]  pts"), std::string::npos) << after.out;
}

}  // namespace
