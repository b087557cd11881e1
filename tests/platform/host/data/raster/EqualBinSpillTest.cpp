// The equal bins counted from the copy of the cells a save keeps must be
// the bins a read of the saved file counts: every cell in the same one of
// the 256 bins, whatever the values (on an edge, an ulp off one, zeros of
// either sign, the float extremes, many cells close to one edge).

#include "platform/host/data/raster/EqualBinSpill.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/KnownStatistics.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Source.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/fixtures/RefusedThreads.h"

namespace equal_bin_spill_test {

using namespace host;

// The statistics a read finds (count, minimum, maximum) and the bins it
// counts, by the rule CountEqualBins counts with.
StatsResult Reference(const std::vector<float>& cells, double noData = -9999) {
  auto valid = [&](float v) { return v == v && static_cast<double>(v) != noData; };
  StatsAccumulator acc(false, false);
  for (const float v : cells)
    if (valid(v)) acc.Add(v);
  StatsResult s = acc.Result();
  s.histogram.assign(256, 0);
  const EqualBins bins(s);
  for (const float v : cells)
    if (valid(v)) ++s.histogram[bins.Of(v)];
  return s;
}

// The bins of the cells handed to a copy in batches of `batch` cells (a
// copy with room for `room` cells, all of them unless given).
std::optional<std::vector<uint64_t>> Spilled(const std::string& folder, const std::vector<float>& cells, size_t batch,
                                             const StatsResult& s, double noData = -9999, size_t room = SIZE_MAX) {
  EqualBinSpill spill(folder, std::min(room, cells.size()));
  for (size_t i = 0; i < cells.size(); i += batch) {
    const size_t n = std::min(batch, cells.size() - i);
    engine::CellVector<unsigned char> bytes(n * sizeof(float));
    std::memcpy(bytes.data(), cells.data() + i, bytes.size());
    spill.Add(std::move(bytes), noData);
  }
  return spill.Bins(s);
}

// Floats in order: -0 just below +0.
uint32_t OrderOf(float v) {
  const auto bits = std::bit_cast<uint32_t>(v);
  return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}
float FloatAt(uint32_t order) { return std::bit_cast<float>(order & 0x80000000u ? order & 0x7FFFFFFFu : ~order); }

// For each of the 255 inner edges of [low, high]: the first value of the
// bin, and the floats an ulp and two below and above it.
std::vector<float> AroundEveryEdge(float low, float high) {
  StatsResult s;
  s.minimum = low, s.maximum = high;
  const EqualBins bins(s);
  std::vector<float> cells = {low, high};
  for (size_t i = 1; i < 256; ++i) {
    uint32_t first = OrderOf(low), last = OrderOf(high);  // the first float of bin i lies in (first, last]
    while (last - first > 1) {
      const uint32_t mid = first + (last - first) / 2;
      (bins.Of(FloatAt(mid)) >= i ? last : first) = mid;
    }
    for (uint32_t k = last - 2; k <= last + 2; ++k) cells.push_back(FloatAt(k));
  }
  return cells;
}

TEST(EqualBinSpill, CountsTheBinsAReadOfTheCellsCounts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  std::mt19937 random(55);
  std::normal_distribution<float> spread(0, 3);
  std::vector<float> tpiLike(300000);
  for (size_t i = 0; i < tpiLike.size(); ++i) tpiLike[i] = i % 41 == 0 ? nan : spread(random);
  tpiLike[17] = -40, tpiLike[99] = 55;
  // Many cells a few ulps either side of the edge at 1.
  std::vector<float> crowded = {0, 256};
  float up = 1, down = 1;
  for (int k = 0; k < 50000; ++k) {
    crowded.push_back(up = std::nextafter(up, FLT_MAX));
    crowded.push_back(down = std::nextafter(down, 0.f));
    crowded.push_back(1);
  }

  std::vector<float> band(5 * (size_t{1} << 19));
  for (size_t i = 0; i < band.size(); ++i) band[i] = i % 1000 == 7 ? nan : static_cast<float>(i % 4099) / 16;

  const struct Case {
    const char* name;
    std::vector<float> cells;
    size_t batch;
  } cases[] = {
      {"every edge of a range", AroundEveryEdge(-3.25f, 5.5f), 97},
      {"every edge of a range within one power of two", AroundEveryEdge(1024.f, 1031.f), 1000},
      {"every edge of the whole float range", AroundEveryEdge(-FLT_MAX, FLT_MAX), 64},
      {"one value", std::vector<float>(5000, 2.5f), 333},
      {"a single cell", {-7.125f}, 1},
      {"a single valid cell among invalid ones", {nan, -9999.f, 3.f, nan}, 2},
      {"negative zero first, edges about zero", {-0.f, 0.f, -1.f, 1.f, -0.f, tiny, -tiny, 0.f}, 3},
      {"positive zero the minimum, negative zeros after it", {0.f, 8.f, -0.f, 1.f / 32, -0.f, 0.03125f}, 4},
      {"zeros the maximum", {-256.f, -0.f, 0.f, -1.f, -tiny, -0.f}, 2},
      {"zero the only value, of both signs", {0.f, -0.f, -0.f, 0.f}, 3},
      {"huge and tiny magnitudes", {FLT_MAX, -FLT_MAX, tiny, -tiny, FLT_MIN, 1e30f, -1e-30f, 3e38f, 0.f}, 4},
      {"tiny magnitudes only", {tiny, 2 * tiny, 3 * tiny, 255 * tiny, 256 * tiny, 100 * tiny, FLT_MIN}, 2},
      {"many cells close to an edge", crowded, 4099},
      {"a TPI-like spread with invalid cells", tpiLike, 16384},
      {"batches as large as a band's, and a short one", band, (size_t{1} << 20) + 1000},
  };
  fixtures::TempDir dir;
  for (const auto& c : cases) {
    const StatsResult expected = Reference(c.cells);
    const auto bins = Spilled(dir.path(), c.cells, c.batch, expected);
    ASSERT_TRUE(bins.has_value()) << c.name;
    EXPECT_EQ(*bins, expected.histogram) << c.name;
  }
  // NoData zero: cells of either zero are NoData.
  const std::vector<float> zeros = {0.f, -0.f, 1.f, 2.f, -0.f, 3.f};
  EXPECT_EQ(Spilled(dir.path(), zeros, 4, Reference(zeros, 0), 0), Reference(zeros, 0).histogram);
}

// A copy that does not hold every cell gives no bins (the save then leaves
// them to a read of the file) rather than wrong ones.
TEST(EqualBinSpill, GivesNoBinsItCannotCountExactly) {
  fixtures::TempDir dir;
  const std::vector<float> cells = {1, 2, 3, 4, 5};
  const StatsResult s = Reference(cells);
  EXPECT_FALSE(Spilled(dir / "missing", cells, 2, s).has_value()) << "no folder for the copy";
  EXPECT_FALSE(Spilled(dir.path(), cells, 2, s, -9999, 4).has_value()) << "more cells than it had room for";
  StatsResult other = s;
  ++other.count;
  EXPECT_FALSE(Spilled(dir.path(), cells, 2, other).has_value()) << "counts of other cells";
  const std::vector<float> infinite = {1, std::numeric_limits<float>::infinity(), 3};
  EXPECT_FALSE(Spilled(dir.path(), infinite, 2, Reference({1, 3})).has_value()) << "an infinite cell";
  EXPECT_EQ(Spilled(dir.path(), {}, 2, StatsResult{}), std::vector<uint64_t>(256, 0)) << "no valid cell";
}

// Threads the system refuses: with the copy's thread and no counting one,
// the caller counts every piece; with not even the copy's thread, the bins
// are left to a read of the file.
TEST(EqualBinSpill, RefusedThreadsCountOnTheCallerOrLeaveTheBinsToARead) {
  std::vector<float> cells(3 * (size_t{1} << 20) + 12345);
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<float>(i % 4099) / 16;
  const StatsResult expected = Reference(cells);
  fixtures::TempDir dir;
  {
    fixtures::RefusedThreads onlyTheCopy(1);
    EXPECT_EQ(Spilled(dir.path(), cells, size_t{1} << 20, expected), expected.histogram);
    EXPECT_EQ(onlyTheCopy.Started(), 1);
  }
  fixtures::RefusedThreads none(0);
  EXPECT_FALSE(Spilled(dir.path(), cells, size_t{1} << 20, expected).has_value());
}

// A float engine result saved as a file: the statistics the save leaves for
// the saved band already hold its equal bins, exactly those a read of the
// file counts.
TEST(EqualBinSpill, ASavedFloatResultKnowsTheBinsOfItsFile) {
  engine::GridSpec grid;
  grid.XMin = 500000, grid.YMax = 4100000, grid.cx = grid.cy = 30;
  grid.cols = 301, grid.rows = 263;
  std::vector<double> values(static_cast<size_t>(grid.cols) * grid.rows);
  std::vector<uint8_t> valid(values.size(), 1);
  const std::vector<float> edges = AroundEveryEdge(-12.5f, 20.f);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = i < edges.size() ? edges[i] : static_cast<float>(8 * std::sin(0.001 * static_cast<double>(i * i)));
    if (i % 89 == 3) valid[i] = 0;
  }
  valid[0] = valid[1] = 1;  // (the minimum and maximum)
  fixtures::TempDir dir;
  auto folder = Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  for (const auto& [format, name] : {std::pair{"TIFF", "t.tif"}, std::pair{"IMAGINE Image", "i.img"}}) {
    auto result =
        MakeEngineResult(engine::MakeMemorySource(grid, engine::pixel::Float32, engine::kFloatNoData, values, valid));
    result->SaveAs(name, folder, format);
    const auto known = RecallStatistics(dir / name, 0);
    ASSERT_TRUE(known.has_value()) << format;
    ASSERT_EQ(known->histogram.size(), 256u) << format;
    EXPECT_EQ(known->histMin, -12.5) << format;
    EXPECT_EQ(known->histMax, 20) << format;
    StatsResult read = *known;
    CountEqualBins(*folder->OpenRasterDataset(name)->Item(0), read);
    EXPECT_EQ(known->histogram, read.histogram) << format;
  }
  // Two bands of other ranges in one file: each band's own bins.
  std::vector<double> halved(values.size());
  for (size_t i = 0; i < values.size(); ++i) halved[i] = static_cast<float>(values[i] / 2 - 100);
  auto stack = std::make_shared<Raster>();
  for (const auto* cells : {&values, &halved})
    stack->AppendBand(
        MakeEngineResult(engine::MakeMemorySource(grid, engine::pixel::Float32, engine::kFloatNoData, *cells, valid))
            ->Item(0));
  stack->SaveAs("two.tif", folder, "TIFF");
  for (int32_t band = 0; band < 2; ++band) {
    const auto known = RecallStatistics(dir / "two.tif", band);
    ASSERT_TRUE(known.has_value()) << band;
    ASSERT_EQ(known->histogram.size(), 256u) << band;
    StatsResult read = *known;
    CountEqualBins(*folder->OpenRasterDataset("two.tif")->Item(band), read);
    EXPECT_EQ(known->histogram, read.histogram) << band;
    EXPECT_EQ(known->histMin, band == 0 ? -12.5 : -106.25) << band;
  }
}

}  // namespace equal_bin_spill_test
