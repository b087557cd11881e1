// The statistics summed while an output is written stand in for a pass over
// the saved file: they must be that pass's figures to the bit, or the stored
// statistics (and every stretch drawn from them) would silently differ.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/RasterToolRun.h"
#include "common/WrittenStatistics.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/SameStatistics.h"

namespace quarnel {
namespace {

using fixtures::ExpectSameStatistics;

TEST(WrittenStatistics, EqualAPassOverTheSavedFile) {
  const int width = 37;
  struct Case {
    const char* name;
    const char* file;
    int rows;
    float (*cell)(int x, int y);
    bool histogram;  // counted while written (else left to the pass over the file)
  } cases[] = {
      // Shares rounded to 5 decimals, as density writes them: ties on bin
      // edges, NoData, NaN (read back as NoData), both zeros.
      {"shares", "shares.tif", 300,
       [](int x, int y) {
         if ((x + y) % 17 == 0) return kRasterToolNoData;
         if ((x * y) % 23 == 5) return std::numeric_limits<float>::quiet_NaN();
         if (x == 3) return y % 2 ? -0.0f : 0.0f;
         return static_cast<float>(std::nearbyint((x * 7 + y) % 200 / 199.0 * 1e5) / 1e5);
       },
       true},
      {"one value", "one.tif", 20, [](int x, int) { return x == 0 ? kRasterToolNoData : 0.25f; }, true},
      {"no valid cell", "none.tif", 5, [](int, int) { return kRasterToolNoData; }, true},
      {"wide range", "wide.tif", 40,
       [](int x, int y) { return static_cast<float>(std::pow(-1.7, x % 41) * (y + 1) * 1e20); }, true},
      // More distinct values than are counted.
      {"every value new", "new.tif", 9000, [](int x, int y) { return static_cast<float>(y * 37 + x) * 1e-3f; }, false},
  };
  fixtures::TempDir dir;
  auto folder = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  for (const auto& c : cases) {
    WrittenStatistics written(kRasterToolNoData);
    std::vector<float> cells;
    for (int y = 0; y < c.rows; ++y) {
      std::vector<float> row(width);
      for (int x = 0; x < width; ++x) row[x] = c.cell(x, y);
      written.AddRow(row.data(), row.size());
      cells.insert(cells.end(), row.begin(), row.end());
    }
    fixtures::RasterSpec spec;
    spec.width = width;
    spec.height = c.rows;
    const std::string name = c.file;
    fixtures::WriteFloatTiff(dir / name, spec, cells);
    const host::StatsResult fresh = host::ComputeBandStatistics(*folder->OpenRasterDataset(name)->Item(0), true);
    const host::StatsResult result = written.Result();
    if (c.histogram) {
      ExpectSameStatistics(result, fresh, c.name);
    } else {
      EXPECT_TRUE(result.histogram.empty()) << c.name;
      host::StatsResult withoutBins = fresh;
      withoutBins.histMin = withoutBins.histMax = 0;
      withoutBins.histogram.clear();
      ExpectSameStatistics(result, withoutBins, c.name);
    }
  }
}

}  // namespace
}  // namespace quarnel
