// Focal mean and standard deviation against a brute-force reference over
// every neighbourhood shape, with NoData, raster edges and non-square cells.

#include <gdal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/Focal.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

struct Reference {
  bool valid = false;
  double value = 0.0;
};

// The statistic straight from the definition: two passes over the members.
Reference BruteForce(const GridSpec& g, const std::vector<double>& cells, const Shape& shape, int32_t x, int32_t y,
                     FocalStatistic stat, bool ignoreNoData) {
  std::vector<double> members;
  bool missing = false;
  const int32_t reach = 40;
  for (int32_t j = -reach; j <= reach; ++j)
    for (int32_t i = -reach; i <= reach; ++i) {
      const int32_t xx = x + i, yy = y + j;
      if (xx < 0 || yy < 0 || xx >= g.cols || yy >= g.rows || !IsMember(shape, i, j, g.cx, g.cy)) continue;
      const double v = cells[static_cast<size_t>(yy) * g.cols + xx];
      if (!std::isfinite(v)) {  // NoData, and inf or NaN values
        missing = true;
      } else {
        members.push_back(static_cast<float>(v));
      }
    }
  Reference ref;
  if (members.empty() || (!ignoreNoData && missing)) return ref;
  ref.valid = true;
  double mean = 0;
  for (double v : members) mean += v;
  mean /= members.size();
  if (stat == FocalStatistic::Mean) {
    ref.value = mean;
    return ref;
  }
  double ss = 0;
  for (double v : members) ss += (v - mean) * (v - mean);
  ref.value = std::sqrt(ss / members.size());
  bool flat = true;
  for (double v : members) flat = flat && v == members.front();
  if (flat) ref.value = 0.0;
  return ref;
}

struct FocalCase {
  const char* name;
  Shape shape;
  double cx, cy;
};

const FocalCase kCases[] = {
    {"circle r1.5", {ShapeKind::Circle, 1.5}, 1, 1},
    {"circle r3", {ShapeKind::Circle, 3.0}, 1, 1},
    {"circle r0 (processing cell only)", {ShapeKind::Circle, 0.0}, 1, 1},
    {"circle r exactly on a cell centre", {ShapeKind::Circle, 2.0}, 1, 1},
    {"circle non-square cells", {ShapeKind::Circle, 90.0}, 30, 20},
    {"rectangle 3x3", {ShapeKind::Rectangle, 3.0, 3.0}, 1, 1},
    {"rectangle even 4x2", {ShapeKind::Rectangle, 4.0, 2.0}, 1, 1},
    {"rectangle non-square cells", {ShapeKind::Rectangle, 100.0, 50.0}, 30, 20},
    {"annulus 1..3", {ShapeKind::Annulus, 1.0, 3.0}, 1, 1},
    {"annulus non-square cells", {ShapeKind::Annulus, 25.0, 80.0}, 30, 20},
    {"wedge 10..80", {ShapeKind::Wedge, 4.0, 10.0, 80.0}, 1, 1},
    {"wedge wrapping past 360", {ShapeKind::Wedge, 3.5, 300.0, 45.0}, 1, 1},
    {"wedge full circle", {ShapeKind::Wedge, 3.0, 0.0, 360.0}, 1, 1},
    {"wedge non-square cells", {ShapeKind::Wedge, 100.0, 90.0, 200.0}, 30, 20},
};

// Rows with NoData, rows without (whose counts and neighbours the kernel
// does not test cell by cell), and rows all alike, a slope along them: a
// window's rows then start with the same value, and only the changes inside
// each row tell that it is not flat.
TEST(FocalStatistics, MatchesBruteForceForEveryShapeStatisticAndNoDataOption) {
  for (const FocalCase& fc : kCases) {
    for (int surface = 0; surface < 3; ++surface) {
      const GridSpec g = MakeGrid(23, 17, fc.cx, fc.cy);
      std::vector<double> cells = TestSurface(g, surface == 0 ? 0.08 : 0.0, 7);
      if (surface == 2)
        for (size_t k = 0; k < cells.size(); ++k) cells[k] = 100.0 + 0.5 * static_cast<double>(k % g.cols);
      const char* surfaceName[] = {"", ", no NoData", ", rows alike"};
      const NodePtr input = MemoryFloat(g, cells);
      for (FocalStatistic stat : {FocalStatistic::Mean, FocalStatistic::StandardDeviation}) {
        for (bool ignore : {true, false}) {
          SCOPED_TRACE(std::string(fc.name) + (stat == FocalStatistic::Mean ? " mean" : " std") +
                       (ignore ? " ignoring NoData" : " NoData spreads") + surfaceName[surface]);
          const Tile t = EvalAll(MakeFocal(input, stat, Runs(fc.shape, fc.cx, fc.cy), ignore), 1, 5);
          int validCells = 0;
          for (int32_t y = 0; y < g.rows; ++y)
            for (int32_t x = 0; x < g.cols; ++x) {
              const Reference ref = BruteForce(g, cells, fc.shape, x, y, stat, ignore);
              const size_t k = t.Index(x, y);
              ASSERT_EQ(t.valid[k] != 0, ref.valid) << "cell " << x << "," << y;
              if (!ref.valid) {
                EXPECT_EQ(t.values[k], kFloatNoData);
                continue;
              }
              ++validCells;
              if (stat == FocalStatistic::StandardDeviation && ref.value == 0.0) {
                ASSERT_EQ(t.values[k], 0.0) << "flat window at " << x << "," << y;
              } else {
                ASSERT_NEAR(t.values[k], ref.value, 2e-4 * std::max(1.0, std::fabs(ref.value)))
                    << "cell " << x << "," << y;
              }
              ASSERT_EQ(t.values[k], static_cast<float>(t.values[k]));
            }
          EXPECT_GT(validCells, 0);
        }
      }
    }
  }
}

// A tilted plane with spikes of 1e20 and 1e38, infinities and a NoData cell:
// only the windows that hold a spike see it, and an infinite cell is NoData
// for the statistics instead of turning the rest of its row into NaN.
TEST(FocalStatistics, SpikesAndInfinitiesStayInTheirOwnWindows) {
  const GridSpec g = MakeGrid(31, 17);
  std::vector<double> cells(static_cast<size_t>(g.cols) * g.rows);
  for (int32_t y = 0; y < g.rows; ++y)
    for (int32_t x = 0; x < g.cols; ++x) cells[static_cast<size_t>(y) * g.cols + x] = 500 + 2.5 * x - 1.5 * y;
  auto at = [&](int32_t x, int32_t y) -> double& { return cells[static_cast<size_t>(y) * g.cols + x]; };
  at(3, 8) = 1e20;
  at(9, 2) = -1e20;
  at(16, 12) = 1e38;
  at(12, 5) = INFINITY;
  at(22, 9) = -INFINITY;
  at(27, 14) = NAN;
  const NodePtr input = MemoryFloat(g, cells);
  const Shape shapes[] = {{ShapeKind::Circle, 3.0}, {ShapeKind::Rectangle, 7.0, 3.0}, {ShapeKind::Annulus, 1.0, 3.5}};
  for (const Shape& shape : shapes) {
    for (FocalStatistic stat : {FocalStatistic::Mean, FocalStatistic::StandardDeviation}) {
      for (bool ignore : {true, false}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(shape.kind)) + (stat == FocalStatistic::Mean ? " mean" : " std") +
                     (ignore ? " ignoring NoData" : " NoData spreads"));
        const Tile t = EvalAll(MakeFocal(input, stat, Runs(shape, 1, 1), ignore), 1, 4);
        for (int32_t y = 0; y < g.rows; ++y)
          for (int32_t x = 0; x < g.cols; ++x) {
            const Reference ref = BruteForce(g, cells, shape, x, y, stat, ignore);
            const size_t k = t.Index(x, y);
            ASSERT_EQ(t.valid[k] != 0, ref.valid) << "cell " << x << "," << y;
            if (ref.valid) {
              ASSERT_NEAR(t.values[k], ref.value, 1e-5 * std::max(1.0, std::fabs(ref.value)))
                  << "cell " << x << "," << y;
            }
          }
      }
    }
  }
}

// A raster wider than the strips of columns the kernel works in: NoData,
// a plateau, a spike and an infinity on and next to the strips' edges give
// every cell the statistic of its own window.
TEST(FocalStatistics, WideRasterGoesAcrossColumnStripsUnchanged) {
  const GridSpec g = MakeGrid(1500, 9);
  std::vector<double> cells = TestSurface(g, 0.03, 5);
  auto at = [&](int32_t x, int32_t y) -> double& { return cells[static_cast<size_t>(y) * g.cols + x]; };
  for (int32_t y = 0; y < g.rows; ++y) {
    for (int32_t x = 520; x < 640; ++x) at(x, y) = 1234.5;  // flat windows astride an edge
    for (int32_t x = 1130; x < 1175; ++x) at(x, y) = NAN;   // windows without a valid cell
  }
  at(575, 4) = NAN, at(576, 4) = NAN, at(577, 2) = INFINITY, at(1151, 0) = 1e20, at(1200, 3) = -1e20;
  const Shape shape{ShapeKind::Circle, 20.0};
  std::vector<std::pair<int32_t, int32_t>> members;
  for (int32_t j = -20; j <= 20; ++j)
    for (int32_t i = -20; i <= 20; ++i)
      if (IsMember(shape, i, j, 1, 1)) members.emplace_back(i, j);
  for (FocalStatistic stat : {FocalStatistic::Mean, FocalStatistic::StandardDeviation}) {
    for (bool ignore : {true, false}) {
      SCOPED_TRACE(std::string(stat == FocalStatistic::Mean ? "mean" : "std") + (ignore ? " ignoring" : " spreading"));
      const Tile t = EvalAll(MakeFocal(MemoryFloat(g, cells), stat, Runs(shape, 1, 1), ignore), 2, 4);
      for (int32_t y = 0; y < g.rows; ++y)
        for (int32_t x = 0; x < g.cols; ++x) {
          std::vector<double> in;
          bool missing = false;
          for (auto [i, j] : members) {
            const int32_t xx = x + i, yy = y + j;
            if (xx < 0 || yy < 0 || xx >= g.cols || yy >= g.rows) continue;
            const double v = at(xx, yy);
            if (std::isfinite(v))
              in.push_back(v);
            else
              missing = true;
          }
          const size_t k = t.Index(x, y);
          const bool valid = !in.empty() && (ignore || !missing);
          ASSERT_EQ(t.valid[k] != 0, valid) << "cell " << x << "," << y;
          if (!valid) continue;
          double mean = 0, ss = 0;
          for (double v : in) mean += v;
          mean /= in.size();
          for (double v : in) ss += (v - mean) * (v - mean);
          const bool flat = std::all_of(in.begin(), in.end(), [&](double v) { return v == in.front(); });
          if (flat) {
            ASSERT_EQ(t.values[k], stat == FocalStatistic::Mean ? static_cast<float>(in.front()) : 0.0)
                << "cell " << x << "," << y;
          } else {
            const double ref = stat == FocalStatistic::Mean ? mean : std::sqrt(ss / in.size());
            ASSERT_NEAR(t.values[k], ref, 1e-5 * std::max(1.0, std::fabs(ref))) << "cell " << x << "," << y;
          }
        }
    }
  }
}

TEST(FocalStatistics, FlatWindowGivesItsValueAndZeroDeviationExactly) {
  const GridSpec g = MakeGrid(9, 9);
  std::vector<double> cells(81, 1234.5678);
  cells[40] = NAN;  // a NoData centre still gets the statistic of its neighbours
  const NodePtr in = MemoryFloat(g, cells);
  const auto runs = Runs({ShapeKind::Circle, 2.5}, 1, 1);
  const Tile mean = EvalAll(MakeFocal(in, FocalStatistic::Mean, runs, true));
  const Tile sd = EvalAll(MakeFocal(in, FocalStatistic::StandardDeviation, runs, true));
  for (size_t k = 0; k < 81; ++k) {
    ASSERT_TRUE(mean.valid[k] && sd.valid[k]);
    EXPECT_EQ(mean.values[k], static_cast<float>(1234.5678));
    EXPECT_EQ(sd.values[k], 0.0);
  }
}

TEST(FocalStatistics, ResultDoesNotDependOnWorkersOrStripHeight) {
  const GridSpec g = MakeGrid(301, 257, 30, 30);
  const NodePtr in = MemoryFloat(g, TestSurface(g, 0.02, 11));
  const NodePtr sd = MakeFocal(in, FocalStatistic::StandardDeviation, Runs({ShapeKind::Circle, 150.0}, 30, 30), true);
  const Tile serial = EvalAll(sd, 1);
  for (auto [workers, stripRows] : {std::pair{4, 0}, std::pair{8, 7}, std::pair{3, 64}}) {
    const Tile parallel = EvalAll(sd, workers, stripRows);
    EXPECT_EQ(parallel.values, serial.values) << workers << " workers, strips of " << stripRows;
    EXPECT_EQ(parallel.valid, serial.valid);
  }
}

// Strips of columns change only which cells are computed together: the sums
// of a strip go on from the row's sums before it, so every bit stays. Small
// deviations far from the first cell show any change in how the sums were
// rounded (the squares cancel to a millionth of their size).
TEST(FocalStatistics, ResultDoesNotDependOnColumnStrips) {
  const GridSpec g = MakeGrid(700, 40);
  for (double noData : {0.05, 0.0}) {
    SCOPED_TRACE(noData > 0 ? "NoData in every row" : "rows without NoData");
    std::vector<double> cells = TestSurface(g, noData, 3);
    for (double& v : cells) v = 20000.0 + 1e-3 * std::fmod(v * 7.31, 5.0);
    cells[0] = 0.0;  // the first cell, from which the sums are taken
    cells[5 * 700 + 250] = 1e20, cells[9 * 700 + 399] = INFINITY;
    const NodePtr in = MemoryFloat(g, cells);
    for (FocalStatistic stat : {FocalStatistic::Mean, FocalStatistic::StandardDeviation}) {
      for (const Shape& shape : {Shape{ShapeKind::Circle, 6.0}, Shape{ShapeKind::Wedge, 9.0, 300.0, 45.0}}) {
        const auto runs = Runs(shape, 1, 1);
        const Tile whole = EvalAll(MakeFocal(in, stat, runs, true, g.cols), 1);
        for (int32_t strip : {1, 13, 64, 250, 0}) {
          const Tile t = EvalAll(MakeFocal(in, stat, runs, true, strip), 2, 16);
          EXPECT_EQ(t.values, whole.values) << "strips of " << strip;
          EXPECT_EQ(t.valid, whole.valid) << "strips of " << strip;
        }
      }
    }
  }
}

// A mean's prefixes take a vectorised pass where every sum of a strip's
// cells is provably exact and the compensated chain elsewhere, with the same
// bits. Which way a strip goes depends on its columns: rows of multiples of
// 2^-14 go the fast way; a row with one cell of 100 + 1/3 (no multiple of
// any unit its sums allow) fails at the end of that strip's pass and is
// built again; a row of multiples of 2^-30 with a cell of 2^36 midway goes
// the fast way before that cell and the compensated way after it, where
// sums without their error parts would show in the 32-bit means. Whole rows
// take the compensated way for the last two kinds, narrow strips mostly the
// fast one, and rows are built in pairs of one fast and one compensated.
TEST(FocalStatistics, ExactAndCompensatedPrefixesGiveTheSameBits) {
  const GridSpec g = MakeGrid(600, 24);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> units(0, 1 << 20);
  std::vector<double> values(static_cast<size_t>(g.CellCount()));
  for (int32_t y = 0; y < g.rows; ++y)
    for (int32_t x = 0; x < g.cols; ++x) {
      double v = 100.0 + units(rng) * 0x1p-14;
      if (y % 4 == 1 && x == (37 * y) % g.cols) v = 100.0 + 1.0 / 3.0;
      if (y % 4 == 3) v = x == 300 ? 0x1p36 : 100.0 + units(rng) * 0x1p-30;
      values[static_cast<size_t>(y) * g.cols + x] = v;
    }
  values[0] = 10000.0;  // the shift, far enough for the large cell to be no spike
  const NodePtr in = MakeMemorySource(g, pixel::Float64, -9999.0, values, std::vector<uint8_t>(values.size(), 1));
  const auto runs = Runs(Shape{ShapeKind::Circle, 5.0}, 1, 1);
  const Tile whole = EvalAll(MakeFocal(in, FocalStatistic::Mean, runs, true, g.cols), 1);
  for (int32_t strip : {1, 9, 64, 250, 0}) {
    const Tile t = EvalAll(MakeFocal(in, FocalStatistic::Mean, runs, true, strip), 2, 8);
    EXPECT_EQ(Plain(t.values), Plain(whole.values)) << "strips of " << strip;
    EXPECT_EQ(Plain(t.valid), Plain(whole.valid)) << "strips of " << strip;
  }
  const Shape shape{ShapeKind::Circle, 5.0};
  for (int32_t y = 0; y < g.rows; ++y)
    for (int32_t x = 0; x < g.cols; ++x) {
      const Reference ref = BruteForce(g, values, shape, x, y, FocalStatistic::Mean, true);
      const size_t k = whole.Index(x, y);
      ASSERT_TRUE(ref.valid && whole.valid[k]) << "cell " << x << "," << y;
      ASSERT_NEAR(whole.values[k], ref.value, 1e-5 * std::fabs(ref.value)) << "cell " << x << "," << y;
    }
}

// A focal over a tiled file reads its input column strip by column strip
// (column windows of the decoded block rows) and each row's spike distance from the whole
// row once per evaluation: the same bits as the same cells read by rows,
// for every column strip width, worker count and strip height, alone and beside
// another reader of the input (a TPI, the DEM less its mean).
TEST(FocalStatistics, AnInputReadByColumnWindowsGivesTheSameBits) {
  GDALAllRegister();
  fixtures::TempDir dir;
  const GridSpec g = MakeGrid(700, 90);
  std::vector<double> cells = TestSurface(g, 0.02, 5);
  for (size_t k = 0; k < cells.size(); k += 3) cells[k] = 20000.0 + 1e-3 * std::fmod(cells[k] * 7.31, 5.0);
  // Rows of very different size side by side (each row's spike distance is
  // its own) and spikes.
  for (int32_t x = 0; x < 700; ++x) cells[41 * 700 + x] = 1e38 * (2 + std::sin(x));
  cells[5 * 700 + 250] = 1e20, cells[40 * 700 + 399] = 3e38, cells[42 * 700 + 400] = INFINITY;
  for (int32_t x = 100; x < 180; ++x) cells[60 * 700 + x] = NAN;
  const std::string path = dir / "tiled.tif";
  ASSERT_TRUE(WriteTiledFloat(path, g, cells, 256, 16));
  const NodePtr file = MakeFileSource(path, 0);
  ASSERT_TRUE(file->ComputesWindows());
  const NodePtr rows = MemoryFloat(g, cells);
  ASSERT_FALSE(rows->ComputesWindows());
  for (FocalStatistic stat : {FocalStatistic::Mean, FocalStatistic::StandardDeviation}) {
    for (bool ignore : {true, false}) {
      const auto runs = Runs({ShapeKind::Circle, 7.0}, 1, 1);
      const Tile expected = EvalAll(MakeFocal(rows, stat, runs, ignore), 1);
      const Tile expectedTpi = EvalAll(MakeBinary(BinaryOp::Minus, rows, MakeFocal(rows, stat, runs, ignore)), 1);
      for (auto [columns, workers, stripRows] :
           {std::tuple{0, 1, 0}, std::tuple{13, 3, 8}, std::tuple{250, 8, 17}, std::tuple{700, 2, 90}}) {
        SCOPED_TRACE("column strips of " + std::to_string(columns) + ", " + std::to_string(workers) +
                     " workers, strips of " + std::to_string(stripRows) + (ignore ? ", ignoring NoData" : ""));
        const NodePtr focal = MakeFocal(file, stat, runs, ignore, columns);
        ASSERT_TRUE(focal->ReadsWindowsOf(0));
        const Tile t = EvalAll(focal, workers, stripRows);
        EXPECT_EQ(t.values, expected.values);
        EXPECT_EQ(t.valid, expected.valid);
        const Tile tpi = EvalAll(MakeBinary(BinaryOp::Minus, file, focal), workers, stripRows);
        EXPECT_EQ(tpi.values, expectedTpi.values);
        EXPECT_EQ(tpi.valid, expectedTpi.valid);
      }
    }
  }
}

// A mean's difference from its own input is taken in the focal's finishing
// pass (no tile of the mean, none of the input's rows): its cells must be
// those of the cell-by-cell difference, here made with the mean of a copy of
// the file, which no focal takes as its own input.
TEST(FocalStatistics, DifferenceFromItsOwnInputIsTheCellwiseDifference) {
  GDALAllRegister();
  fixtures::TempDir dir;
  const GridSpec g = MakeGrid(300, 70);
  std::vector<double> cells = TestSurface(g, 0.03, 11);
  cells[9 * 300 + 40] = 3e38, cells[30 * 300 + 200] = -0.0, cells[31 * 300 + 200] = 1e30;
  for (int32_t x = 10; x < 90; ++x) cells[50 * 300 + x] = 123.25;  // a flat stretch
  const std::string path = dir / "dem.tif", copy = dir / "copy.tif";
  ASSERT_TRUE(WriteTiledFloat(path, g, cells, 128, 16));
  std::filesystem::copy_file(path, copy);
  const NodePtr file = MakeFileSource(path, 0), again = MakeFileSource(path, 0), other = MakeFileSource(copy, 0);
  // Doubles held in memory: read by rows, not windows, and their sums are not
  // exact; a second node of the same cells is not taken for the first.
  const NodePtr rows = MemoryFloat(g, cells), sameCells = MemoryFloat(g, cells);
  for (bool ignore : {true, false}) {
    const auto runs = Runs({ShapeKind::Circle, 6.0}, 1, 1);
    const Tile expected =
        EvalAll(MakeBinary(BinaryOp::Minus, file, MakeFocal(other, FocalStatistic::Mean, runs, ignore)));
    for (auto [minuend, workers, stripRows] :
         {std::tuple{file, 1, 0}, std::tuple{again, 3, 8}, std::tuple{file, 8, 5}}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, strips of " + std::to_string(stripRows) +
                   (ignore ? ", ignoring NoData" : ""));
      const Tile tpi =
          EvalAll(MakeBinary(BinaryOp::Minus, minuend, MakeFocal(file, FocalStatistic::Mean, runs, ignore)), workers,
                  stripRows);
      EXPECT_EQ(tpi.values, expected.values);
      EXPECT_EQ(tpi.valid, expected.valid);
    }
    // A mean that something else reads too keeps its tile.
    const NodePtr mean = MakeFocal(file, FocalStatistic::Mean, runs, ignore);
    const Tile twice = EvalAll(MakeBinary(BinaryOp::Minus, MakeBinary(BinaryOp::Minus, file, mean), mean), 3, 8);
    const Tile reference = EvalAll(MakeBinary(
        BinaryOp::Minus, MakeBinary(BinaryOp::Minus, file, MakeFocal(other, FocalStatistic::Mean, runs, ignore)),
        MakeFocal(other, FocalStatistic::Mean, runs, ignore)));
    EXPECT_EQ(twice.values, reference.values);
    EXPECT_EQ(twice.valid, reference.valid);
    const Tile fromRows =
        EvalAll(MakeBinary(BinaryOp::Minus, rows, MakeFocal(rows, FocalStatistic::Mean, runs, ignore)), 3, 8);
    const Tile cellwise =
        EvalAll(MakeBinary(BinaryOp::Minus, sameCells, MakeFocal(rows, FocalStatistic::Mean, runs, ignore)));
    EXPECT_EQ(fromRows.values, cellwise.values);
    EXPECT_EQ(fromRows.valid, cellwise.valid);
  }
}

// A chain of conditions over a focal's cells (a slope-position class tree
// over a TPI) goes by the pieces of rows the focal hands it, each piece's
// blocks computed beside the tiles of the chain's other operands: every
// cell as the same chain gives it over the focal's tile, for every window
// shape, NoData rule, column strip, worker count and strip height, on
// narrow and wide grids, from rows and from a tiled file's column windows.
TEST(FocalStatistics, AChainOverAFocalsPiecesIsTheChainOverItsTile) {
  GDALAllRegister();
  fixtures::TempDir dir;
  const struct {
    const char* label;
    int32_t cols, rows;
    Shape shape;
    FocalStatistic stat;
    bool tpi, ignore;
    int32_t columns, workers, stripRows;
  } cases[] = {
      {"TPI, circle", 300, 40, {ShapeKind::Circle, 4.0}, FocalStatistic::Mean, true, false, 0, 3, 8},
      {"TPI ignoring NoData, column strips",
       300,
       40,
       {ShapeKind::Circle, 4.0},
       FocalStatistic::Mean,
       true,
       true,
       37,
       2,
       5},
      {"mean, rectangle", 700, 30, {ShapeKind::Rectangle, 7.0, 3.0}, FocalStatistic::Mean, false, true, 250, 4, 16},
      {"deviation, annulus",
       120,
       25,
       {ShapeKind::Annulus, 2.0, 5.0},
       FocalStatistic::StandardDeviation,
       false,
       false,
       0,
       2,
       0},
      {"TPI, one column strip per cell", 9, 50, {ShapeKind::Circle, 2.0}, FocalStatistic::Mean, true, false, 1, 3, 7},
      {"TPI, one column", 1, 30, {ShapeKind::Rectangle, 3.0, 3.0}, FocalStatistic::Mean, true, true, 0, 2, 4},
  };
  int32_t written = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const GridSpec g = MakeGrid(c.cols, c.rows);
    std::vector<double> cells = TestSurface(g, 0.05, 3);
    for (int32_t x = 0; x < c.cols / 2; ++x) cells[static_cast<size_t>(c.rows / 2) * c.cols + x] = NAN;
    const std::string path = dir / ("dem" + std::to_string(++written) + ".tif");
    ASSERT_TRUE(WriteTiledFloat(path, g, cells, 16, 16));
    for (const NodePtr& dem : {MemoryFloat(g, cells), MakeFileSource(path, 0)}) {
      SCOPED_TRACE(dem->ComputesWindows() ? "column windows" : "rows");
      const auto runs = Runs(c.shape, 1, 1, c.cols, c.rows);
      const NodePtr focal = MakeFocal(dem, c.stat, runs, c.ignore, c.columns);
      const NodePtr x = c.tpi ? MakeBinary(BinaryOp::Minus, dem, focal) : focal;
      const Tile tile = EvalAll(x, 1);
      // Limits at the quartiles of the cells, so that every class is met.
      std::vector<double> sorted;
      for (size_t k = 0; k < tile.values.size(); ++k)
        if (tile.valid[k]) sorted.push_back(tile.values[k]);
      ASSERT_GT(sorted.size(), 4u);
      std::sort(sorted.begin(), sorted.end());
      const auto quartile = [&](size_t q) { return MakeScalar(sorted[sorted.size() * q / 4], false); };
      // Class 1 at or below the first quartile, x + z to the second, 3 below
      // the third, 4 above: the focal's cells read three times, the
      // elevations beside them.
      const auto tree = [&](const NodePtr& v) {
        const NodePtr upper =
            MakeCon(MakeBinary(BinaryOp::LessThan, v, quartile(3)), MakeScalar(3, true), MakeScalar(4, true));
        return MakeCon(
            MakeBinary(BinaryOp::LessThanEqual, v, quartile(1)), MakeScalar(1, true),
            MakeCon(MakeBinary(BinaryOp::LessThanEqual, v, quartile(2)), MakeBinary(BinaryOp::Plus, v, dem), upper));
      };
      const NodePtr held =
          MakeMemorySource(g, pixel::Float32, kFloatNoData, std::vector<double>(tile.values.begin(), tile.values.end()),
                           std::vector<uint8_t>(tile.valid.begin(), tile.valid.end()));
      const Tile expected = EvalAll(tree(held), 1);
      const Tile t = EvalAll(tree(x), c.workers, c.stripRows);
      ASSERT_EQ(t.values, expected.values);
      ASSERT_EQ(t.valid, expected.valid);
    }
  }
}

TEST(FocalStatistics, RefusesAnEmptyNeighbourhoodAndUnknownStatistics) {
  const GridSpec g = MakeGrid(5, 5, 30, 30);
  const NodePtr in = MemoryFloat(g, std::vector<double>(25, 1.0));
  const struct {
    Shape shape;
    FocalStatistic stat;
    const char* message;
  } bad[] = {
      {{ShapeKind::Rectangle, 20.0, 90.0}, FocalStatistic::Mean, "The neighborhood holds no cell"},
      {{ShapeKind::Annulus, 60.0, 60.0}, FocalStatistic::Mean, "The neighborhood holds no cell"},
      {{ShapeKind::Circle, 60.0}, static_cast<FocalStatistic>(5), "Unsupported focal statistic 5"},
  };
  for (const auto& b : bad) {
    try {
      MakeFocal(in, b.stat, Runs(b.shape, 30, 30), true);
      ADD_FAILURE() << b.message;
    } catch (const host::Error& e) {
      EXPECT_EQ(e.number, 20040);
      EXPECT_EQ(e.description, b.message);
    }
  }
}

}  // namespace
