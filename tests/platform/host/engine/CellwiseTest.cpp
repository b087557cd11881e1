// Cell-by-cell operations: values, output types, NoData rules, constants.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/host/Error.h"
#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/Resample.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

// Builds small rasters in memory, joins them into nodes with the Make functions and evaluates each
// node whole through EvalAll. The resulting Tile holds a value and a valid flag for each cell, and
// the tests compare both with figures worked out by hand. NoData is written as N in float inputs
// and expected values, and as -9999 in integer inputs. Pixel type, NoData value and constant value
// are read from the node itself, without evaluating cells.
constexpr double N = NAN;  // a NoData input cell

TEST(Cellwise, BinaryOperationsFollowTheCellRules) {
  const GridSpec g = MakeGrid(4, 1);
  // Each column has a role: the second divides by zero, the third has NoData on one side, and the
  // fourth holds 0.1, which float32 cannot hold exactly.
  const NodePtr fa = MemoryFloat(g, {6.5, 1.0, N, 0.1});
  const NodePtr fb = MemoryFloat(g, {2.0, 0.0, 3.0, 0.1});
  // The third column starts at the largest int32, so adding 1 overflows while multiplying by 1
  // still fits; the fourth is NoData in ia alone.
  const NodePtr ia = MemoryInt(g, {7, -7, 2147483647, -9999});
  const NodePtr ib = MemoryInt(g, {2, 2, 1, 4});
  const struct {
    const char* what;
    BinaryOp op;
    NodePtr a, b;
    // The pixel type the node must report; the NoData value expected of it follows from this type.
    int32_t type;
    std::vector<double> expected;  // NaN: NoData
  } cases[] = {
      {"float plus", BinaryOp::Plus, fa, fb, pixel::Float32, {8.5, 1.0, N, static_cast<float>(0.1f + 0.1f)}},
      {"float minus", BinaryOp::Minus, fa, fb, pixel::Float32, {4.5, 1.0, N, 0.0}},
      {"divide by zero is NoData", BinaryOp::Divide, fa, fb, pixel::Float32, {3.25, N, N, 1.0}},
      {"integer divide is float", BinaryOp::Divide, ia, ib, pixel::Float32, {3.5, -3.5, 2147483647.0f, N}},
      {"integer times stays integer", BinaryOp::Times, ia, ib, pixel::Int32, {14, -14, 2147483647, N}},
      {"integer overflow is NoData", BinaryOp::Plus, ia, ib, pixel::Int32, {9, -5, N, N}},
      {"mixed types give float", BinaryOp::Plus, ia, fb, pixel::Float32, {9, -7, 2147483648.0, N}},
      {"less or equal", BinaryOp::LessThanEqual, fa, fb, pixel::Int32, {0, 0, N, 1}},
      {"greater than", BinaryOp::GreaterThan, ia, ib, pixel::Int32, {1, 0, 1, N}},
      {"equal at float32 precision", BinaryOp::EqualTo, fb, MakeScalar(0.1, false), pixel::Int32, {0, 0, 0, 1}},
      {"not equal", BinaryOp::NotEqual, ia, MakeScalar(-7, true), pixel::Int32, {1, 0, 1, N}},
      {"scalar on the left", BinaryOp::Minus, MakeScalar(10, true), ib, pixel::Int32, {8, 8, 9, 6}},
      {"mask", BinaryOp::Mask, fb, fa, pixel::Float32, {2.0, 0.0, N, static_cast<float>(0.1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const NodePtr n = MakeBinary(c.op, c.a, c.b);
    EXPECT_EQ(n->PixelType(), c.type);
    EXPECT_EQ(n->NoData(), c.type == pixel::Int32 ? kIntNoData : kFloatNoData);
    const Tile t = EvalAll(n);
    for (size_t k = 0; k < c.expected.size(); ++k) {
      // NaN never equals itself, so expected NoData has to be recognised with isnan. Such a cell
      // must have its flag cleared and also hold the node's own NoData value.
      if (std::isnan(c.expected[k])) {
        EXPECT_FALSE(t.valid[k]) << k;
        EXPECT_EQ(t.values[k], n->NoData());
      } else {
        EXPECT_TRUE(t.valid[k]) << k;
        // The comparison is exact, which is why the table spells out float32 results: 0.1f + 0.1f
        // cast to float, and 2147483647 + 0 as 2147483648.0, the nearest float.
        EXPECT_EQ(t.values[k], c.expected[k]) << k;
      }
    }
  }
}

TEST(Cellwise, ConChoosesABranchAndUnaryConversionsRound) {
  const GridSpec g = MakeGrid(4, 1);
  // Four conditions: 1 takes 1.5 from t, 0 takes the constant -1, NoData gives NoData, and 5
  // counts as true but meets a NoData cell in t, so the last two flags are 0.
  const NodePtr cond = MemoryInt(g, {1, 0, -9999, 5});
  const NodePtr t = MemoryFloat(g, {1.5, 2.5, 3.5, N});
  const Tile con = EvalAll(MakeCon(cond, t, MakeScalar(-1, true)));
  EXPECT_EQ(Plain(con.valid), (std::vector<uint8_t>{1, 1, 0, 0}));
  EXPECT_EQ(con.values[0], 1.5);
  EXPECT_EQ(con.values[1], -1.0);
  // Two integer branches keep the result an integer.
  EXPECT_EQ(MakeCon(cond, MakeScalar(1, true), MakeScalar(2, true))->PixelType(), pixel::Int32);

  // Conversion cuts towards zero, so -2.7 becomes -2 and not -3; 1e10 does not fit an int32 and
  // becomes NoData.
  const NodePtr f = MemoryFloat(g, {-2.7, 2.7, 1e10, N});
  const Tile asInt = EvalAll(MakeUnary(UnaryOp::Int, f));
  EXPECT_EQ(asInt.values[0], -2.0);
  EXPECT_EQ(asInt.values[1], 2.0);
  EXPECT_EQ(Plain(asInt.valid), (std::vector<uint8_t>{1, 1, 0, 0}));
  // 16777217 is 2^24 + 1, the first whole number float32 cannot hold, and comes out as 16777216.
  const Tile asFloat = EvalAll(MakeUnary(UnaryOp::Float, MemoryInt(g, {16777217, 3, 0, -9999})));
  EXPECT_EQ(asFloat.values[0], 16777216.0);
}

TEST(Cellwise, ConstantsFoldAndCarryNoGridOfTheirOwn) {
  // Two constants give a constant at once, 2.5 + 1 = 3.5, with no grid needed.
  const NodePtr sum = MakeBinary(BinaryOp::Plus, MakeScalar(2.5, false), MakeScalar(1, true));
  ASSERT_TRUE(sum->IsScalar());
  EXPECT_EQ(sum->ScalarValue(), 3.5);
  // An integer constant is cut towards zero as well, but one beyond the int32 range, such as 3e9,
  // is refused when it is made and not turned into NoData.
  EXPECT_EQ(MakeScalar(-3.9, true)->ScalarValue(), -3.0);
  EXPECT_THROW(MakeScalar(3e9, true), host::Error);
  try {
    EvalAll(MakeScalar(1, false));
    ADD_FAILURE();
  } catch (const host::Error& e) {
    EXPECT_EQ(e.number, 20040);
    EXPECT_EQ(e.description, "A constant raster has no extent");
  }
  // Given a grid, a constant can be evaluated: 3 by 2 cells, all six of them 4.
  const Tile onGrid = EvalAll(MakeScalar(4, true, MakeGrid(3, 2)));
  EXPECT_EQ(Plain(onGrid.values), std::vector<double>(6, 4.0));
}

TEST(Cellwise, OperandsOnDifferentGridsAreRefused) {
  // Both rasters have 2 by 2 cells and the same values; the cell size given to the second is
  // enough for the refusal.
  EXPECT_THROW(MakeBinary(BinaryOp::Plus, MemoryFloat(MakeGrid(2, 2), {1, 2, 3, 4}),
                          MemoryFloat(MakeGrid(2, 2, 2, 2), {1, 2, 3, 4})),
               host::Error);
}

TEST(Resample, NearestCellContainingEachCentre) {
  const GridSpec src = MakeGrid(4, 4, 10, 10);
  std::vector<double> cells(16);
  // Each source cell holds its own number, row * 4 + column, so a result tells which cell was
  // picked: 13 is row 3, column 1.
  for (int k = 0; k < 16; ++k) cells[k] = k;
  GridSpec target = MakeGrid(5, 3, 6, 12);
  target.XMin = src.XMin - 6;  // the first column's centre lies outside
  // For example, the centre at x 21, y 18 falls in column 2 of row 1, giving 1 * 4 + 2 = 6. The
  // centre at y 30 lies exactly on the edge between rows 2 and 3 and belongs to row 3.
  const Tile t = EvalAll(MakeResample(MemoryFloat(src, cells), target));
  // Centres x: -3, 3, 9, 15, 21 → cols -, 0, 0, 1, 2; y: 6, 18, 30 below the top → rows 0, 1, 3.
  const std::vector<double> expected = {N, 0, 0, 1, 2, N, 4, 4, 5, 6, N, 12, 12, 13, 14};
  for (size_t k = 0; k < expected.size(); ++k) {
    if (std::isnan(expected[k])) {
      EXPECT_FALSE(t.valid[k]) << k;
    } else {
      EXPECT_EQ(t.values[k], expected[k]) << k;
    }
  }
}

}  // namespace
