// The class trees of the 3-, 4- and 6-class slope positions, at and on both
// sides of every threshold. The surfaces are float32 files and every value
// and threshold is exact in float32, so "at" means equal.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/host/analysis/ConditionalOperator.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Evaluate.h"
#include "tests/fixtures/Fixtures.h"
#include "tools/slope_position/SlopeClassTree.h"

namespace quarnel {
namespace {

// Each case becomes two one-row rasters, TPI and slope, with one column per Cell.
// BuildSlopeClassTree joins them into an expression, which is evaluated directly and compared cell
// by cell, without running a whole tool. Below and Above step to the adjacent float32, so the
// cases can tell "less than" from "less than or equal" at each threshold.
constexpr float kNanNoData = std::numeric_limits<float>::quiet_NaN();
float Below(float v) { return std::nextafter(v, -std::numeric_limits<float>::infinity()); }
float Above(float v) { return std::nextafter(v, std::numeric_limits<float>::infinity()); }

// A NaN tpi marks a NoData cell. The slope has no effect in the 3-class cases.
struct Cell {
  float tpi;
  float slope;
  int expected;  // 0: NoData
};

struct TreeCase {
  const char* what;
  int classCount;
  SlopeClassThresholds thresholds;
  std::vector<Cell> cells;
};

// The TPI splits are taken in the order given, without sorting, which the out-of-order case relies
// on.
SlopeClassThresholds Splits(std::initializer_list<double> tpi, double slope) {
  SlopeClassThresholds t;
  t.tpi.assign(tpi.begin(), tpi.end());
  t.slope = slope;
  return t;
}

// A value equal to a split belongs to the lower class: with 3 classes, 1.25 is class 2 and the
// next float up is class 3. Slope matters only in one TPI band, above -1 up to 1.25 for 4 classes
// and above 1.25 up to 2.5 for 6. With the splits swapped to 1.25 and -1, 0 already passes the
// first test and is class 1, so class 2 is never reached.
std::vector<TreeCase> Cases() {
  const float a = -1.0f, b = 1.25f, c = 2.5f, d = 4.0f, s = 7.5f;
  return {
      {"3 classes",
       3,
       Splits({a, b}, 0.0),
       {{Below(a), 0, 1},
        {a, 0, 1},
        {Above(a), 0, 2},
        {0.0f, 0, 2},
        {Below(b), 0, 2},
        {b, 0, 2},
        {Above(b), 0, 3},
        {100.0f, 0, 3},
        {kNanNoData, 0, 0}}},
      {"3 classes, thresholds out of order: no class 2",
       3,
       Splits({b, a}, 0.0),
       {{Below(a), 0, 1}, {a, 0, 1}, {0.0f, 0, 1}, {b, 0, 1}, {Above(b), 0, 3}}},
      {"4 classes",
       4,
       Splits({a, b}, s),
       {{Below(a), 80, 1},
        {a, 80, 1},
        {a, 0, 1},
        {Above(a), Below(s), 2},
        {Above(a), s, 2},
        {Above(a), Above(s), 3},
        {b, s, 2},
        {b, Above(s), 3},
        {Above(b), 0, 4},
        {Above(b), 80, 4},
        {kNanNoData, 0, 0}}},
      {"6 classes",
       6,
       Splits({a, b, c, d}, s),
       {{Below(a), 0, 1},
        {a, 80, 1},
        {Above(a), 80, 2},
        {b, 0, 2},
        {Above(b), s, 3},
        {Above(b), Above(s), 4},
        {c, Below(s), 3},
        {c, 80, 4},
        {Above(c), 0, 5},
        {Above(c), 80, 5},
        {d, 0, 5},
        {Above(d), 0, 6},
        {Above(d), 80, 6},
        {kNanNoData, 80, 0}}},
  };
}

TEST(SlopeClassTree, ClassesAtAndAroundEveryThreshold) {
  fixtures::TempDir dir;
  auto ws = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir.path()));
  // All cases share one folder, so each gets its own number. It is raised only after the slope
  // name is built, so that both files of a case carry the same one.
  int fileNumber = 0;
  for (const auto& tc : Cases()) {
    SCOPED_TRACE(tc.what);
    fixtures::RasterSpec spec;
    spec.width = static_cast<int>(tc.cells.size());
    spec.height = 1;
    std::vector<float> tpiCells, slopeCells;
    for (const auto& cell : tc.cells) {
      // NaN is written as -9999, which must read back as NoData; taken as a number it would be
      // below every split and give class 1.
      tpiCells.push_back(std::isnan(cell.tpi) ? -9999.0f : cell.tpi);
      slopeCells.push_back(cell.slope);
    }
    const std::string tpiName = "tpi" + std::to_string(fileNumber) + ".tif";
    const std::string slopeName = "slope" + std::to_string(fileNumber++) + ".tif";
    fixtures::WriteFloatTiff(dir / tpiName, spec, tpiCells);
    fixtures::WriteFloatTiff(dir / slopeName, spec, slopeCells);

    host::ConstantRasterMaker constants;
    host::RasterMathOperator logical;
    host::ConditionalOperator conditional;
    // The 3-class tree takes no slope raster, so it gets null although a slope file was written.
    auto classes = BuildSlopeClassTree(tc.classCount, ws->OpenRasterDataset(tpiName),
                                       tc.classCount == 3 ? nullptr : ws->OpenRasterDataset(slopeName), tc.thresholds,
                                       constants, logical, conditional);
    auto node = host::EngineNodeOf(classes);
    EXPECT_EQ(node->PixelType(), host::engine::pixel::Int32);
    // Reads all rows as one tile; with a single row, index k in the tile is cell k of the case.
    const auto tile = host::engine::EvaluateTile(node, 0, node->Grid().rows);
    ASSERT_EQ(tile.values.size(), tc.cells.size());
    for (size_t k = 0; k < tc.cells.size(); ++k) {
      // The validity flag is asked first, since the value of a NoData cell means nothing. Classes
      // start at 1, so 0 is free to stand for NoData.
      const int got = tile.valid[k] ? static_cast<int>(tile.values[k]) : 0;
      EXPECT_EQ(got, tc.cells[k].expected)
          << "cell " << k << ": TPI " << tc.cells[k].tpi << ", slope " << tc.cells[k].slope;
    }
  }
}

}  // namespace
}  // namespace quarnel
