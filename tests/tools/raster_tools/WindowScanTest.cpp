// The window scans of the density and diversity tools against the window
// functions that define them, and the values those functions must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "tools/raster_tools/CircularWindowScan.h"
#include "tools/raster_tools/DensityKernel.h"
#include "tools/raster_tools/Quarn_Functions.h"
#include "tools/raster_tools/ShannonKernel.h"
#include "tools/raster_tools/WindowFunctions.h"

namespace quarnel {
namespace {

// A small raster in memory: values row by row, NaN for NoData.
struct Grid {
  int32_t cols = 0, rows = 0;
  std::vector<double> cells;
  double At(int32_t c, int32_t r) const { return cells[static_cast<size_t>(r) * cols + c]; }
};

constexpr double kNoData = std::numeric_limits<double>::quiet_NaN();

std::vector<float> Scan(const Grid& g, int32_t radius, bool strict, WindowKernel& kernel,
                        const std::vector<host::engine::RowRun>& runs, int32_t workers = 0) {
  std::vector<float> out;
  int32_t next = 0;
  RunCircularWindowScan(
      {g.cols, g.rows, radius, strict, workers}, runs, kernel,
      [&](int32_t row, std::vector<double>& v, std::vector<uint8_t>& ok) {
        EXPECT_EQ(row, next++);
        v.resize(g.cols);
        ok.resize(g.cols);
        for (int32_t c = 0; c < g.cols; ++c) {
          const double x = g.At(c, row);
          ok[c] = !std::isnan(x);
          v[c] = ok[c] ? x : -9999.0;  // what a block holds for a NoData cell
        }
      },
      [&](int32_t, const std::vector<float>& row) { out.insert(out.end(), row.begin(), row.end()); }, nullptr);
  return out;
}

std::vector<float> Density(const Grid& g, int32_t radius, bool strict, const std::vector<double>& targets) {
  const int32_t r = EffectiveRadius(radius, g.cols, g.rows);
  const auto runs = CircleRuns(r);
  DensityKernel kernel(targets, strict, runs);
  return Scan(g, r, strict, kernel, runs);
}

std::vector<float> Shannon(const Grid& g, int32_t radius, bool strict, int32_t workers = 0) {
  const int32_t r = EffectiveRadius(radius, g.cols, g.rows);
  const auto runs = CircleRuns(r);
  ShannonKernel kernel(runs);
  return Scan(g, r, strict, kernel, runs, workers);
}

// The Shannon scan in its plainest form, the order of its floating-point
// operations fixed: each row's histogram from nothing (the circle's cells
// added run by run, left to right), then slid one column at a time, each
// run removing its leaving and adding its entering cell in run order; in
// the columns where both lie in the raster a run whose two cells are alike
// is passed over. The kernel must give exactly these bits, however it
// finds the runs that change and whichever worker computes a row.
std::vector<double> PlainShannon(const Grid& g, int32_t r) {
  const auto runs = CircleRuns(r);
  std::map<double, int32_t> ids;
  std::vector<int32_t> cls(g.cells.size(), -1);
  for (size_t k = 0; k < g.cells.size(); ++k)
    if (!std::isnan(g.cells[k])) cls[k] = ids.try_emplace(g.cells[k] == 0 ? 0.0 : g.cells[k], ids.size()).first->second;
  std::vector<double> lnTable(1 << 14), growth(1 << 14);
  for (int32_t n = 0; n < (1 << 14); ++n) {
    auto nln = [](double m) { return m > 0 ? m * std::log(m) : 0.0; };
    lnTable[n] = std::log(static_cast<double>(n));
    growth[n] = nln(n + 1.0) - nln(n);
  }
  std::vector<double> out;
  const int32_t w = g.cols, h = g.rows;
  int32_t reach = 0;
  for (const auto& run : runs) reach = std::max({reach, -run.i0, run.i1});
  for (int32_t y = 0; y < h; ++y) {
    std::vector<int64_t> counts(ids.size() + 1, 0);
    int64_t counted = 0, distinct = 0;
    double sum = 0;
    auto add = [&](int32_t c) {
      const int64_t n = counts[c]++;
      distinct += n == 0;
      sum += growth[n];
      ++counted;
    };
    auto remove = [&](int32_t c) {
      const int64_t n = --counts[c];
      distinct -= n == 0;
      sum -= growth[n];
      --counted;
    };
    auto at = [&](int32_t x, int32_t row) { return cls[static_cast<size_t>(row) * w + x]; };
    auto index = [&] {
      return distinct <= 1 ? 0.0 : std::max(0.0, lnTable[counted] - sum / static_cast<double>(counted));
    };
    std::vector<double> row(w);
    for (const auto& run : runs)
      if (y + run.j >= 0 && y + run.j < h)
        for (int32_t c = std::max(0, run.i0); c <= std::min(w - 1, run.i1); ++c)
          if (at(c, y + run.j) >= 0) add(at(c, y + run.j));
    row[0] = index();
    for (int32_t x = 1; x < w; ++x) {
      const bool inner = x >= reach + 1 && x <= w - 1 - reach;
      for (const auto& run : runs) {
        if (y + run.j < 0 || y + run.j >= h) continue;
        const int32_t leaving = x - 1 + run.i0, entering = x + run.i1;
        const int32_t a = leaving >= 0 && leaving < w ? at(leaving, y + run.j) : -1;
        const int32_t b = entering >= 0 && entering < w ? at(entering, y + run.j) : -1;
        if (inner && a == b) continue;
        if (a >= 0) remove(a);
        if (b >= 0) add(b);
      }
      row[x] = index();
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The kernel's unrounded indexes, every input row held, the output rows
// dealt round `workers` workers.
std::vector<double> KernelIndexes(const Grid& g, int32_t r, int32_t workers) {
  const auto runs = CircleRuns(r);
  ShannonKernel kernel(runs);
  kernel.Reserve(g.rows, g.cols, workers);
  std::vector<double> values(g.cols);
  std::vector<uint8_t> valid(g.cols);
  for (int32_t y = 0; y < g.rows; ++y) {
    for (int32_t c = 0; c < g.cols; ++c) {
      valid[c] = !std::isnan(g.At(c, y));
      values[c] = valid[c] ? g.At(c, y) : -9999.0;
    }
    kernel.TakeRow(y, values.data(), valid.data());
  }
  kernel.Prepare();
  std::vector<double> out(g.cells.size());
  std::vector<int32_t> slotOfRun(runs.size());
  for (int32_t y = 0; y < g.rows; ++y) {
    for (size_t k = 0; k < runs.size(); ++k)
      slotOfRun[k] = y + runs[k].j >= 0 && y + runs[k].j < g.rows ? y + runs[k].j : -1;
    kernel.ComputeIndexes(y % workers, slotOfRun, &out[static_cast<size_t>(y) * g.cols]);
  }
  return out;
}

// The strict rule by its definition: NoData unless the whole square lies in
// the raster and holds values.
std::vector<float> Strictly(const Grid& g, int32_t r, std::vector<float> cells) {
  for (int32_t y = 0; y < g.rows; ++y)
    for (int32_t x = 0; x < g.cols; ++x) {
      bool blocked = y < r || y > g.rows - 1 - r || x < r || x > g.cols - 1 - r;
      for (int32_t j = -r; j <= r && !blocked; ++j)
        for (int32_t i = -r; i <= r && !blocked; ++i) blocked = std::isnan(g.At(x + i, y + j));
      if (blocked) cells[static_cast<size_t>(y) * g.cols + x] = -9999.0f;
    }
  return cells;
}

// The window of output cell (c, y) as the tools define it: cells outside the
// raster invalid and Null; without the strict rule a density cell inside the
// raster is valid, a NoData cell holding the null substitute.
WindowTables WindowAt(const Grid& g, int32_t c, int32_t y, int32_t radius, bool densityRule, bool strict,
                      double nullSubstitute) {
  WindowTables w;
  w.side = 2 * radius + 1;
  w.kernel = CircleKernel(radius);
  w.values.assign(static_cast<size_t>(w.side) * w.side, std::nullopt);
  w.valid.assign(w.values.size(), 0);
  for (int32_t i = 0; i < w.side; ++i)
    for (int32_t j = 0; j < w.side; ++j) {
      const int32_t cc = c - radius + i, rr = y - radius + j;
      if (cc < 0 || rr < 0 || cc >= g.cols || rr >= g.rows) continue;
      const size_t k = static_cast<size_t>(i) * w.side + j;
      const double x = g.At(cc, rr);
      if (densityRule && !strict) {
        w.valid[k] = 1;
        w.values[k] = std::isnan(x) ? nullSubstitute : x;
      } else if (!std::isnan(x)) {
        w.valid[k] = 1;
        w.values[k] = x;
      }
    }
  return w;
}

std::vector<float> DensityByWindows(const Grid& g, int32_t radius, bool strict, const std::vector<double>& targets) {
  std::vector<float> out;
  const double substitute = NullSubstitute(targets);
  for (int32_t y = 0; y < g.rows; ++y)
    for (int32_t c = 0; c < g.cols; ++c) {
      bool noData = false;
      const double d =
          CalcDensityFromArray(WindowAt(g, c, y, radius, true, strict, substitute), noData, strict, targets);
      out.push_back(strict && noData ? -9999.0f : static_cast<float>(std::nearbyint(d * 1e5) / 1e5));
    }
  return out;
}

std::vector<float> ShannonByWindows(const Grid& g, int32_t radius, bool strict) {
  std::vector<float> out;
  for (int32_t y = 0; y < g.rows; ++y)
    for (int32_t c = 0; c < g.cols; ++c) {
      bool noData = false;
      const double h = CalcShannonFromArray2(WindowAt(g, c, y, radius, false, strict, 0), noData, strict);
      out.push_back(strict && noData ? -9999.0f : static_cast<float>(h));
    }
  return out;
}

Grid RandomGrid(int32_t cols, int32_t rows, int classes, unsigned seed) {
  std::mt19937 rng(seed);
  Grid g{cols, rows, {}};
  for (int32_t k = 0; k < cols * rows; ++k) g.cells.push_back(static_cast<double>(rng() % classes));
  // A NoData patch and a lone NoData cell.
  for (int32_t r = rows / 3; r < rows / 3 + 3 && r < rows; ++r)
    for (int32_t c = cols / 2; c < cols / 2 + 2 && c < cols; ++c) g.cells[static_cast<size_t>(r) * cols + c] = kNoData;
  if (cols * rows > 5) g.cells[static_cast<size_t>(cols * rows) - 2] = kNoData;
  return g;
}

TEST(CircularWindow, TheCircleHoldsTheCellsWithinTheRadiusAndBigRadiiStopAtTheDiagonal) {
  const int64_t expected[] = {5, 13, 29, 49, 81};
  for (int32_t r = 1; r <= 5; ++r) {
    int64_t cells = 0;
    for (const auto& run : CircleRuns(r)) cells += run.i1 - run.i0 + 1;
    EXPECT_EQ(cells, expected[r - 1]) << "r = " << r;
    int64_t kernelCells = 0;
    for (uint8_t in : CircleKernel(r)) kernelCells += in;
    EXPECT_EQ(kernelCells, expected[r - 1]) << "r = " << r;
  }
  // The exact boundary: i² + j² = r² is in (3-4-5, 5-12-13).
  for (int32_t r : {5, 13, 25, 65})
    for (const auto& run : CircleRuns(r))
      EXPECT_EQ(int64_t{run.i1} * run.i1 + int64_t{run.j} * run.j <= int64_t{r} * r &&
                    int64_t{run.i1 + 1} * (run.i1 + 1) + int64_t{run.j} * run.j > int64_t{r} * r,
                true)
          << "r = " << r << ", row " << run.j;
  EXPECT_EQ(EffectiveRadius(3, 100, 100), 3);
  EXPECT_EQ(EffectiveRadius(50000, 5, 5), 6);  // ceil(sqrt(32))
  EXPECT_EQ(EffectiveRadius(50000, 1, 1), 1);
  EXPECT_EQ(EffectiveRadius(50000, 1, 7), 6);
  EXPECT_ANY_THROW(CircleRuns(0));
}

TEST(CircularWindow, ScansGiveExactlyTheWindowFunctionsValues) {
  struct Case {
    int32_t cols, rows, radius;
  };
  const Case cases[] = {{17, 13, 1}, {17, 13, 2}, {17, 13, 3}, {9, 11, 4}, {1, 1, 1},
                        {7, 1, 2},   {1, 6, 3},   {3, 2, 5},   {4, 4, 12}, {4, 4, 50000}};
  unsigned seed = 7;
  for (const auto& c : cases)
    for (bool strict : {false, true}) {
      const Grid g = RandomGrid(c.cols, c.rows, 4, seed++);
      const std::string where = std::to_string(c.cols) + "x" + std::to_string(c.rows) +
                                " r=" + std::to_string(c.radius) + (strict ? " strict" : "");
      // The window functions take the radius as asked where their tables
      // stay small: a radius past the diagonal must change nothing.
      const int32_t r = c.radius <= 20 ? c.radius : EffectiveRadius(c.radius, c.cols, c.rows);
      EXPECT_EQ(Density(g, c.radius, strict, {1, 3}), DensityByWindows(g, r, strict, {1, 3})) << where;
      EXPECT_EQ(Density(g, c.radius, strict, {3}), DensityByWindows(g, r, strict, {3})) << where << ", one target";
      const auto fast = Shannon(g, c.radius, strict);
      const auto slow = ShannonByWindows(g, r, strict);
      ASSERT_EQ(fast.size(), slow.size());
      for (size_t k = 0; k < fast.size(); ++k) EXPECT_NEAR(fast[k], slow[k], 1e-6) << where << " cell " << k;
    }
}

// Classes in blobs (few boundaries, long runs of one class) with a share of
// cells flipped to another class (many boundaries), NoData patches inside
// and along the edges.
Grid BlobGrid(int32_t cols, int32_t rows, double flipped, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  Grid g{cols, rows, {}};
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      double cls = std::floor(2.5 + 1.2 * std::sin(c * 0.21 + r * 0.05) + std::cos(r * 0.17 - c * 0.04));
      if (u(rng) < flipped) cls += 1 + static_cast<int>(u(rng) * 3);
      g.cells.push_back(cls);
    }
  for (int32_t r = 0; r < rows; ++r) g.cells[static_cast<size_t>(r) * cols] = kNoData;  // the left edge
  for (int32_t c = cols / 3; c < cols; ++c) g.cells[c] = kNoData;                       // part of the top edge
  for (int32_t r = rows / 2; r < rows / 2 + 4 && r < rows; ++r)
    for (int32_t c = cols / 2; c < cols / 2 + 5 && c < cols; ++c) g.cells[static_cast<size_t>(r) * cols + c] = kNoData;
  return g;
}

TEST(CircularWindow, ShannonScanGivesThePlainScansBitsOnEveryWorkerCount) {
  struct Case {
    const char* label;
    int32_t cols, rows;
    double flipped;
  };
  const Case cases[] = {{"blobs", 61, 47, 0.0},
                        {"blobs with a few flips", 61, 47, 0.03},
                        {"dense boundaries", 61, 47, 0.4},
                        {"narrower than the circle", 9, 40, 0.1},
                        {"a single row", 50, 1, 0.2}};
  unsigned seed = 11;
  for (const auto& c : cases) {
    const Grid g = BlobGrid(c.cols, c.rows, c.flipped, seed++);
    for (int32_t r = 1; r <= 9; ++r) {
      SCOPED_TRACE(std::string(c.label) + " r=" + std::to_string(r));
      const int32_t effective = EffectiveRadius(r, c.cols, c.rows);
      const auto plain = PlainShannon(g, effective);
      std::vector<float> rounded(plain.begin(), plain.end());
      for (int32_t workers : {1, 3}) {
        const auto exact = KernelIndexes(g, effective, workers);
        ASSERT_EQ(exact.size(), plain.size());
        EXPECT_EQ(std::memcmp(exact.data(), plain.data(), exact.size() * sizeof(double)), 0) << workers << " workers";
      }
      for (int32_t workers : {1, 8}) {
        EXPECT_EQ(Shannon(g, r, false, workers), rounded) << workers << " workers";
        EXPECT_EQ(Shannon(g, r, true, workers), Strictly(g, effective, rounded)) << workers << " workers, strict";
      }
    }
  }
}

// `classes` values (negative and fractional ones among them) in bands that
// cross the raster at a slant, a share of the cells set to any other value,
// and a NoData patch.
Grid ManyValueGrid(int32_t cols, int32_t rows, int32_t classes, double flipped, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  Grid g{cols, rows, {}};
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      auto cls = static_cast<int32_t>(c * 0.3 + r * 0.2 + 2 * std::sin(r * 0.13)) % classes;
      if (u(rng) < flipped) cls = static_cast<int32_t>(u(rng) * classes);
      g.cells.push_back(cls * 0.5 - 3);
    }
  for (int32_t r = rows / 4; r < rows / 4 + 6 && r < rows; ++r)
    for (int32_t c = cols / 3; c < cols / 3 + 7 && c < cols; ++c) g.cells[static_cast<size_t>(r) * cols + c] = kNoData;
  return g;
}

TEST(CircularWindow, ShannonScanGivesThePlainScansBitsForManyValuesAndWideCircles) {
  // Up to 16 values the counts are held apart from the rest of the rows'
  // values; a circle of more than 64 rows marks its changing rows in more
  // than one word.
  struct Case {
    const char* label;
    int32_t cols, rows, classes;
    double flipped;
    std::vector<int32_t> radii;
  };
  const Case cases[] = {{"16 values", 70, 40, 16, 0.2, {1, 3, 8}},
                        {"17 values", 70, 40, 17, 0.2, {1, 3, 8}},
                        {"60 values", 70, 40, 60, 0.3, {2, 6}},
                        {"a circle of 63 rows", 90, 70, 8, 0.25, {31}},
                        {"circles of 65 and 67 rows", 90, 70, 8, 0.25, {32, 33}},
                        {"a circle of 81 rows, 20 values", 100, 85, 20, 0.25, {40}}};
  unsigned seed = 23;
  for (const auto& c : cases) {
    const Grid g = ManyValueGrid(c.cols, c.rows, c.classes, c.flipped, seed++);
    for (int32_t r : c.radii) {
      SCOPED_TRACE(std::string(c.label) + " r=" + std::to_string(r));
      const auto plain = PlainShannon(g, r);
      const auto exact = KernelIndexes(g, r, 2);
      ASSERT_EQ(exact.size(), plain.size());
      EXPECT_EQ(std::memcmp(exact.data(), plain.data(), exact.size() * sizeof(double)), 0);
      EXPECT_EQ(Shannon(g, r, false, 3), std::vector<float>(plain.begin(), plain.end()));
    }
  }
}

TEST(CircularWindow, DensityScanIsTheSameOnEveryWorkerCount) {
  const Grid g = BlobGrid(53, 300, 0.1, 5);  // taller than one batch of rows
  for (int32_t r : {1, 4, 12})
    for (bool strict : {false, true}) {
      const int32_t effective = EffectiveRadius(r, g.cols, g.rows);
      const auto runs = CircleRuns(effective);
      DensityKernel one({2, 4}, strict, runs), many({2, 4}, strict, runs);
      EXPECT_EQ(Scan(g, effective, strict, one, runs, 1), Scan(g, effective, strict, many, runs, 5))
          << "r=" << r << (strict ? " strict" : "");
    }
}

TEST(CircularWindow, DensityOfTheCategoryAroundACell) {
  // Radius 1 on a 3 x 3 raster: the centre's window is the cell and its
  // four edge neighbours; corner (0, 0) sees itself, (1, 0) and (0, 1).
  struct Case {
    std::vector<double> cells;  // row by row
    bool strict;
    size_t cell;
    float expected;
  };
  const double N = kNoData;
  const Case cases[] = {
      {{0, 1, 0, 1, 0, 0, 0, 0, 0}, false, 4, 0.4f},      // 2 of 5
      {{1, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0.33333f},  // 1 of 3
      {{1, 1, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0.66667f},  // 2 of 3
      {{0, 1, 0, N, 0, 0, 0, 0, 0}, false, 4, 0.2f},      // NoData counts, never matches
      {{0, 0, 0, 0, 1, 0, 0, 0, 0}, true, 4, 0.2f},       // strict, the square inside the raster
      {{0, 0, 0, 0, 1, 0, 0, 0, 0}, true, 1, -9999.0f},   // strict, the square past the edge
  };
  for (const auto& c : cases) {
    const Grid g{3, 3, c.cells};
    EXPECT_EQ(Density(g, 1, c.strict, {1})[c.cell], c.expected) << "cell " << c.cell;
  }
  // A NoData cell is no match even where its block value is a target.
  EXPECT_EQ(Density(Grid{1, 1, {N}}, 1, false, {-9999.0})[0], 0.0f);
  EXPECT_EQ(Density(Grid{1, 1, {2.5}}, 1, false, {2.5})[0], 1.0f);
  EXPECT_EQ(Density(Grid{1, 1, {2.5}}, 1, false, {2.4999})[0], 0.0f);
  EXPECT_EQ(Density(Grid{1, 1, {2}}, 1, true, {2})[0], -9999.0f);
  // Rounding to 5 decimals, halves to even.
  EXPECT_EQ(RoundedDensity(2, 3), 0.66667f);
  EXPECT_EQ(RoundedDensity(1, 3), 0.33333f);
  EXPECT_EQ(RoundedDensity(1, 13), 0.07692f);
  EXPECT_EQ(RoundedDensity(1, 8), 0.125f);
  EXPECT_EQ(RoundedDensity(0, 0), 0.0f);
}

TEST(CircularWindow, StrictBorderAndTheDiagonalNoDataCell) {
  // 5 x 5, radius 1: only the inner 3 x 3 can hold values; a NoData cell at
  // (1, 1) lies in the square of (2, 2) but outside its circle.
  Grid g{5, 5, std::vector<double>(25, 1.0)};
  g.cells[1 * 5 + 1] = kNoData;
  const auto strict = Density(g, 1, true, {1});
  const auto loose = Density(g, 1, false, {1});
  const auto strictH = Shannon(g, 1, true);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const size_t k = static_cast<size_t>(y) * 5 + x;
      const bool inner = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      const bool touchesNoData = std::abs(x - 1) <= 1 && std::abs(y - 1) <= 1;
      EXPECT_EQ(strict[k] == -9999.0f, !inner || touchesNoData) << x << "," << y;
      EXPECT_EQ(strictH[k] == -9999.0f, !inner || touchesNoData) << x << "," << y;
    }
  EXPECT_EQ(strict[3 * 5 + 3], 1.0f);
  EXPECT_EQ(loose[2 * 5 + 2], 1.0f);  // the diagonal NoData cell is outside its circle
}

TEST(CircularWindow, ShannonIndexOfTheValuesAroundACell) {
  struct Case {
    std::vector<double> window;  // the five cells of a radius-1 circle: centre, up, left, right, down
    double expected;
  };
  const Case cases[] = {
      {{4, 4, 4, 4, 4}, 0.0},
      {{1, 1, 2, 2, kNoData}, std::log(2.0)},
      {{1, 2, 3, 4, kNoData}, std::log(4.0)},
      {{1, 1, 2, 3, kNoData}, 1.0397207708399179},
      {{1, 1, 2, 2, 3}, 1.0549201679861442},
      {{3, 3.0001, kNoData, kNoData, kNoData}, std::log(2.0)},
      {{2.5, 2.4999, kNoData, kNoData, kNoData}, std::log(2.0)},
      {{kNoData, kNoData, kNoData, kNoData, kNoData}, 0.0},
  };
  for (const auto& c : cases) {
    Grid g{3, 3, std::vector<double>(9, kNoData)};
    g.cells[4] = c.window[0];
    g.cells[1] = c.window[1];
    g.cells[3] = c.window[2];
    g.cells[5] = c.window[3];
    g.cells[7] = c.window[4];
    EXPECT_NEAR(Shannon(g, 1, false)[4], c.expected, 2e-7) << c.expected;
  }
}

TEST(CircularWindow, ShannonCounterTalliesInTheOrderValuesAreMet) {
  std::vector<double> values;
  std::vector<int32_t> counts;
  for (double v : {2.0, 1.0, 2.0, 2.0000001, 1.0}) ShannonCounter(values, counts, v);
  EXPECT_EQ(values, (std::vector<double>{2.0, 1.0, 2.0000001}));
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 2, 1}));
}

TEST(CircularWindow, NullSubstituteIsTheFirstWholeNumberNoTargetUses) {
  const std::pair<std::vector<double>, double> cases[] = {
      {{1, 2}, 0}, {{0, 1, 2}, 3}, {{2, 0, 1}, 3}, {{0.5, 3}, 0}, {{}, 0}};
  for (const auto& [targets, expected] : cases) EXPECT_EQ(NullSubstitute(targets), expected);
}

TEST(InvertedCells, ReciprocalOfTheSumOrNoData) {
  struct Case {
    double x;
    bool valid;
    double add;
    float expected;
  };
  const float tenth = 0.1f;
  const Case cases[] = {
      {2, true, 0, 0.5f},
      {0, true, 0, -9999.0f},                       // a sum of exactly 0
      {0, true, 0.1, 10.0f},                        //
      {1, true, 0.1, static_cast<float>(1 / 1.1)},  //
      {-2, true, 2, -9999.0f},                      //
      {-3, true, 1, -0.5f},                         //
      {-static_cast<double>(tenth), true, 0.1, static_cast<float>(1 / (0.1 - static_cast<double>(tenth)))},
      {5, false, 0, -9999.0f},      // NoData stays NoData
      {1e-39, true, 0, -9999.0f},   // beyond a float
      {4e-324, true, 0, -9999.0f},  // beyond a double
  };
  for (const auto& c : cases) EXPECT_EQ(InvertedCell(c.x, c.valid, c.add), c.expected) << c.x << " + " << c.add;
  EXPECT_NEAR(InvertedCell(-static_cast<double>(tenth), true, 0.1), -6.71e8, 0.01e8);
}

}  // namespace
}  // namespace quarnel
