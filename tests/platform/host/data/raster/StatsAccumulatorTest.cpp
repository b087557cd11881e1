// A read sums the cells it reads and a save the cells it stores, through one
// accumulator: both must give, to the bit, the statistics of the plain
// definition (the valid cells in row order, d taken from the first one, the
// first of equal extremes kept, one bin per value of an integer band while
// there are at most 65536 kinds), whatever the cells: zeros of either sign
// first, NaN and NoData among them, values far apart, too many kinds.

#include "platform/host/data/raster/StatsAccumulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/StoredCells.h"
#include "platform/host/engine/Node.h"

namespace stats_accumulator_test {

using namespace host;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The statistics of `values` (the valid cells in row order) by definition.
StatsResult ByDefinition(const std::vector<double>& values, bool counted) {
  StatsResult s;
  if (values.empty()) return s;
  const double first = values[0];
  s.count = static_cast<int64_t>(values.size());
  s.minimum = s.maximum = first;
  double s1 = 0, s2 = 0;
  std::map<double, uint64_t> kinds;
  for (const double v : values) {
    if (v < s.minimum) s.minimum = v;
    if (v > s.maximum) s.maximum = v;
    s1 += v - first;
    s2 += (v - first) * (v - first);
    ++kinds[v];
  }
  const double n = static_cast<double>(s.count);
  s.mean = s.minimum == s.maximum ? s.minimum : first + s1 / n;
  s.stdDev = s.minimum == s.maximum ? 0 : std::sqrt(std::max(0.0, (s2 - s1 * s1 / n) / n));
  if (counted && kinds.size() <= 65536 && s.maximum - s.minimum < 65536) {
    s.histMin = s.minimum - 0.5;
    s.histMax = s.maximum + 0.5;
    s.histogram.assign(static_cast<size_t>(s.maximum - s.minimum) + 1, 0);
    for (const auto& [v, c] : kinds) s.histogram[static_cast<size_t>(v - s.minimum)] += c;
  }
  return s;
}

void ExpectBitsEqual(const StatsResult& got, const StatsResult& want, const std::string& label) {
  EXPECT_EQ(got.count, want.count) << label;
  EXPECT_EQ(std::bit_cast<uint64_t>(got.minimum), std::bit_cast<uint64_t>(want.minimum)) << label << " minimum";
  EXPECT_EQ(std::bit_cast<uint64_t>(got.maximum), std::bit_cast<uint64_t>(want.maximum)) << label << " maximum";
  EXPECT_EQ(std::bit_cast<uint64_t>(got.mean), std::bit_cast<uint64_t>(want.mean)) << label << " mean";
  EXPECT_EQ(std::bit_cast<uint64_t>(got.stdDev), std::bit_cast<uint64_t>(want.stdDev)) << label << " stdDev";
  EXPECT_EQ(got.histMin, want.histMin) << label;
  EXPECT_EQ(got.histMax, want.histMax) << label;
  EXPECT_EQ(got.histogram, want.histogram) << label;
}

struct Case {
  const char* label;
  int32_t type;  // a host pixel type
  double noData;
  std::vector<double> values;
  std::vector<uint8_t> valid;  // empty: all valid
};

std::vector<double> Kinds(int64_t n, double step = 1) {
  std::vector<double> v;
  for (int64_t i = 0; i < n; ++i) v.push_back(static_cast<double>((i * 7919) % n) * step);
  return v;
}

// Each value twice, one after the other.
std::vector<double> Twice(const std::vector<double>& values) {
  std::vector<double> v;
  for (const double x : values) v.insert(v.end(), {x, x});
  return v;
}

std::vector<Case> Cases() {
  return {
      {"-0 first, then +0", pixel_type::Float, -9999, {-0.0, 0.0, -0.0, 0.0}, {}},
      {"+0 first, then -0", pixel_type::Float, -9999, {0.0, -0.0, 0.0}, {}},
      {"-0 first among others", pixel_type::Float, -9999, {-0.0, 1.5, 0.0, -2.25, 0.0}, {}},
      {"integer -0 first", pixel_type::S32, -9999, {-0.0, 0.0, 3, -0.0}, {}},
      {"integer zeros only, -0.4 first", pixel_type::U8, 255, {-0.4, 0.0, -0.0}, {}},
      {"NaN and invalid cells", pixel_type::Float, -9999, {kNaN, 2.5, kNaN, 7, 1e30, -3}, {0, 1, 0, 1, 0, 1}},
      {"valid cells holding NoData", pixel_type::Float, -9999, {-9999, 4, -9999, 5.5}, {}},
      {"integer cells holding NoData", pixel_type::S16, -32768, {-32768, 12, -32768, 12, 40}, {}},
      {"floats that round", pixel_type::Float, -9999, {0.1, 0.2, 1e-40, 1.0 / 3, 123456.789}, {}},
      {"integers that round", pixel_type::S32, -2147483647, {0.4, 2.5, -2.5, 1e6 + 0.5, -7.6}, {}},
      {"integer values far apart", pixel_type::S32, -2147483647, {0, 1e6, -1e6, 5e5, 1e6, 2e9}, {}},
      {"unsigned 32-bit values", pixel_type::U32, 4294967295.0, {4294967294.0, 0, 3e9, 3e9, 2147483648.0}, {}},
      {"65536 kinds", pixel_type::S32, -2147483647, Kinds(65536), {}},
      {"65537 kinds", pixel_type::S32, -2147483647, Kinds(65537), {}},
      {"65536 kinds spread wide", pixel_type::S32, -2147483647, Kinds(65536, 3), {}},
      {"65536 kinds in runs", pixel_type::S32, -2147483647, Twice(Kinds(65536)), {}},
      {"65537 kinds in runs", pixel_type::S32, -2147483647, Twice(Kinds(65537)), {}},
      {"runs broken by invalid cells and NoData",
       pixel_type::S16,
       -32768,
       {3, 3, 3, -32768, 3, 5, 5, 5, 5, 3, -0.0, 0.4},
       {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1}},
      {"few kinds over a wide span", pixel_type::U16, 65535, {0, 65534, 0, 17}, {}},
      {"whole values with invalid cells of any value between",
       pixel_type::S16,
       -32768,
       {3, 3, kNaN, 3, 5, 1e300, 5, -0.0, 2, -32768, 7},
       {1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1}},
      {"no valid cell", pixel_type::Float, -9999, {1, 2, 3}, {0, 0, 0}},
  };
}

// The cells a read of the stored band finds valid, in row order.
std::vector<double> ReadBack(const Case& c) {
  std::vector<double> values;
  for (size_t i = 0; i < c.values.size(); ++i) {
    if (!c.valid.empty() && !c.valid[i]) continue;
    double v = StoredValue(c.type, c.values[i]);
    if (IsIntegerPixelType(c.type)) v = static_cast<double>(static_cast<int64_t>(v));  // (no -0 in an integer cell)
    if (v == v && v != c.noData) values.push_back(v);
  }
  return values;
}

// The cells as a save stores and sums them, `rowsAtOnce` rows of `cols`
// cells at a time (cells past the end invalid).
StatsResult Saved(const Case& c, int32_t cols, int32_t rowsAtOnce) {
  const CellStore store{c.type, c.noData, "TIFF"};
  StoredSums sums(IsIntegerPixelType(c.type));
  const int32_t rows = static_cast<int32_t>((c.values.size() + cols - 1) / cols);
  for (int32_t r0 = 0; r0 < rows; r0 += rowsAtOnce) {
    engine::Tile tile;
    tile.Resize(r0, std::min(rows, r0 + rowsAtOnce), cols);
    for (size_t k = 0; k < tile.values.size(); ++k) {
      const size_t i = static_cast<size_t>(r0) * cols + k;
      const bool inside = i < c.values.size();
      tile.values[k] = inside ? c.values[i] : c.noData;
      tile.valid[k] = inside && (c.valid.empty() || c.valid[i]);
    }
    sums.Add(StoreRows(tile, store), store);
  }
  return sums.sums.Result();
}

TEST(StatsAccumulator, AReadAndASaveGiveTheStatisticsOfTheDefinition) {
  for (const Case& c : Cases()) {
    const bool integer = IsIntegerPixelType(c.type);
    const std::vector<double> read = ReadBack(c);
    const StatsResult want = ByDefinition(read, integer);

    StatsAccumulator byValue(integer, true);
    for (const double v : read) byValue.Add(v);
    ExpectBitsEqual(byValue.Result(), want, std::string(c.label) + ", read");

    for (const auto& [cols, rowsAtOnce] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{256, 64}}) {
      const std::string label =
          std::string(c.label) + ", saved " + std::to_string(cols) + " x " + std::to_string(rowsAtOnce);
      ExpectBitsEqual(Saved(c, cols, rowsAtOnce), want, label);
    }
  }
}

// An integer band read with cells that are not whole (an engine result of
// an integer type whose cells were never rounded): each value counts as
// itself, and its bin is the one its distance from the minimum falls in.
TEST(StatsAccumulator, AReadCountsValuesThatAreNotWholeAsThemselves) {
  const std::vector<double> values = {5.1, 0.1, 5.3, 5.1, -0.0, 2.75, 1e12 + 0.5, 1e12};
  for (const size_t n : {values.size() - 2, values.size()}) {
    const std::vector<double> read(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
    StatsAccumulator acc(true, true);
    for (const double v : read) acc.Add(v);
    ExpectBitsEqual(acc.Result(), ByDefinition(read, true), std::to_string(n) + " values");
  }
}

// The value table of an integer band lists each value once, in order, with
// its count; a band whose values were not counted has none.
TEST(StatsAccumulator, ValuesAreListedInOrderWhileCounted) {
  StatsAccumulator acc(true, true);
  for (const double v : {7.0, -3.0, 7.0, 1e6, -0.0, 0.0, 7.0}) acc.Add(v);
  const std::vector<std::pair<double, uint64_t>> want = {{-3, 1}, {0, 2}, {7, 3}, {1e6, 1}};
  EXPECT_EQ(acc.Values(), want);

  StatsAccumulator floats(false, true);
  floats.Add(1.5);
  EXPECT_TRUE(floats.Values().empty());
  StatsAccumulator many(true, true);
  for (const double v : Kinds(65537)) many.Add(v);
  EXPECT_FALSE(many.Counted());
  EXPECT_TRUE(many.Values().empty());
}

}  // namespace stats_accumulator_test
