// The vectorised finishing of cells and the cell-by-cell loops that finish
// in blocks, checked bit for bit against the rules one cell at a time.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/Source.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFloatMax = 3.4028234663852886e+38;

// A cell finished one at a time: Float32 rounds to float and then keeps what
// lies within the float range; the other types keep what RoundToType takes;
// a value equal to NoData, or an invalid cell, becomes NoData.
bool FinishedByRule(int32_t type, double noData, bool valid, double value, double& out) {
  double r = value;
  bool good = false;
  if (type == pixel::Float32) {
    r = static_cast<float>(value);
    good = valid && r >= -kFloatMax && r <= kFloatMax && r != noData;
  } else {
    good = valid && RoundToType(type, r) && r != noData;
  }
  out = good ? r : noData;
  return good;
}

// Bits, so that -0 and +0 differ.
uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

TEST(FinishCells, EachPixelTypeFinishesAsTheRuleForOneCell) {
  const double edges[] = {
      NAN,           kInf,          -kInf,         0.0,          -0.0,         0.5,
      -0.5,          -0.999,        1.5,           -1.5,         2.5,          -1.0,
      0.1,           255.0,         255.5,         256.0,        -9999.0,      32767.9,
      -32768.5,      -32769.0,      65535.9,       65536.0,      2147483647.9, 2147483648.0,
      -2147483648.0, -2147483648.5, -2147483649.0, 4294967295.5, 4294967296.0, 16777217.0,
      1e-46,         kFloatMax,     3.5e38,        -3.5e38,      -kFloatMax,   std::numeric_limits<double>::max()};
  const struct {
    const char* label;
    int32_t type;
    double noData;
  } cases[] = {
      {"Byte, NoData 255", pixel::Byte, 255},
      {"Byte, NoData 0", pixel::Byte, 0},
      {"UInt16", pixel::UInt16, 65535},
      {"Int16", pixel::Int16, -32768},
      {"UInt32", pixel::UInt32, 4294967295.0},
      {"Int32", pixel::Int32, kIntNoData},
      {"Int32, NoData -9999", pixel::Int32, -9999},
      {"Float32", pixel::Float32, kFloatNoData},
      {"Float32, NoData 0.1 as float", pixel::Float32, static_cast<float>(0.1)},
      {"Float64", pixel::Float64, kFloatNoData},
      {"Float64, NoData -0.5", pixel::Float64, -0.5},
  };
  // Every edge value valid and invalid, at several offsets, so that each
  // meets both the wide loop and the cells left over after it.
  std::vector<double> values;
  std::vector<uint8_t> valid;
  for (int repeat = 0; repeat < 5; ++repeat) {
    for (int k = 0; k < repeat; ++k) values.push_back(3.0), valid.push_back(1);
    for (double v : edges) {
      values.push_back(v), valid.push_back(1);
      values.push_back(v), valid.push_back(0);
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<double> v = values;
    std::vector<uint8_t> ok = valid;
    FinishCells(c.type, c.noData, v.data(), ok.data(), v.size());
    for (size_t k = 0; k < values.size(); ++k) {
      double expected = 0;
      const bool good = FinishedByRule(c.type, c.noData, valid[k] != 0, values[k], expected);
      EXPECT_EQ(ok[k], good) << "cell " << k << " value " << values[k];
      EXPECT_EQ(Bits(v[k]), Bits(expected)) << "cell " << k << " value " << values[k] << " gave " << v[k];
    }
  }
}

// Grids wider than the cells finished at a time, with NoData and values that
// the result's type cannot hold scattered through them.
const GridSpec kWide = MakeGrid(2101, 3);

std::vector<double> Scattered(uint32_t seed, double lo, double hi, double noDataShare, const GridSpec& grid = kWide) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> cells(static_cast<size_t>(grid.CellCount()));
  for (double& c : cells) c = u(rng) < noDataShare ? NAN : std::round(lo + (hi - lo) * u(rng)) * 0.5;
  return cells;
}

std::vector<int32_t> ScatteredInts(uint32_t seed, int32_t lo, int32_t hi, double noDataShare,
                                   const GridSpec& grid = kWide) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int32_t> pick(lo, hi);
  std::vector<int32_t> cells(static_cast<size_t>(grid.CellCount()));
  for (int32_t& c : cells) c = u(rng) < noDataShare ? -9999 : pick(rng);
  return cells;
}

// An operand's cell as the loops see it: a node's tile cell or its scalar.
struct CellOf {
  bool valid;
  double value;
};
CellOf CellAt(const NodePtr& n, const Tile* tile, size_t k) {
  if (n->IsScalar()) return {true, n->ScalarValue()};
  return {tile->valid[k] != 0, tile->values[k]};
}

void ExpectFinishedCells(const NodePtr& result, const std::function<bool(size_t, double&)>& rule) {
  const Tile t = EvalAll(result);
  for (size_t k = 0; k < t.values.size(); ++k) {
    double value = 0;
    const bool good = rule(k, value) && FinishedByRule(result->PixelType(), result->NoData(), true, value, value);
    if (!good) value = result->NoData();
    ASSERT_EQ(t.valid[k], good) << "cell " << k;
    ASSERT_EQ(Bits(t.values[k]), Bits(value)) << "cell " << k;
  }
}

TEST(FinishCells, BinaryOperationsOverWideTilesFollowTheCellRule) {
  const NodePtr fa = MemoryFloat(kWide, Scattered(1, -8, 8, 0.1));
  const NodePtr fb = MemoryFloat(kWide, Scattered(2, -2, 2, 0.1));
  const NodePtr ia = MemoryInt(kWide, ScatteredInts(3, -2147483647, 2147483647, 0.1));
  const NodePtr ib = MemoryInt(kWide, ScatteredInts(4, -3, 3, 0.1));
  const NodePtr half = MakeScalar(0.5, false);
  const struct {
    const char* label;
    BinaryOp op;
    NodePtr a, b;
  } cases[] = {
      {"tile <= scalar", BinaryOp::LessThanEqual, fa, half},
      {"scalar <= tile", BinaryOp::LessThanEqual, half, fa},
      {"tile <= tile", BinaryOp::LessThanEqual, fa, fb},
      {"tile > tile, integers", BinaryOp::GreaterThan, ia, ib},
      {"divide with zero divisors", BinaryOp::Divide, fa, fb},
      {"integer sum that overflows", BinaryOp::Plus, ia, ib},
      {"integer product", BinaryOp::Times, ib, ia},
      {"float product", BinaryOp::Times, fa, fb},
      {"mask", BinaryOp::Mask, ia, fb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const NodePtr n = MakeBinary(c.op, c.a, c.b);
    const Tile ta = c.a->IsScalar() ? Tile{} : EvalAll(c.a);
    const Tile tb = c.b->IsScalar() ? Tile{} : EvalAll(c.b);
    ExpectFinishedCells(n, [&](size_t k, double& r) {
      const CellOf x = CellAt(c.a, &ta, k), y = CellAt(c.b, &tb, k);
      if (!x.valid || !y.valid) return false;
      switch (c.op) {
        case BinaryOp::LessThanEqual:
          return r = x.value <= y.value, true;
        case BinaryOp::GreaterThan:
          return r = x.value > y.value, true;
        case BinaryOp::Divide:
          return r = x.value / y.value, y.value != 0;
        case BinaryOp::Plus:
          return r = x.value + y.value, true;
        case BinaryOp::Times:
          return r = x.value * y.value, true;
        default:
          return r = x.value, true;
      }
    });
  }
}

TEST(FinishCells, ConOverWideTilesTakesTheBranchAndFinishesIt) {
  const NodePtr cond = MemoryInt(kWide, ScatteredInts(5, -1, 2, 0.1));
  const NodePtr floats = MemoryFloat(kWide, Scattered(6, -9, 9, 0.1));
  // Int32 cells whose value is the result's NoData, and UInt32 cells beyond
  // the Int32 result's range: the branch's cells are valid, the result's not.
  std::vector<int32_t> ints = ScatteredInts(7, -5, 5, 0.1);
  for (size_t k = 0; k < ints.size(); k += 7) ints[k] = std::numeric_limits<int32_t>::min();
  const NodePtr withIntNoData = MemoryInt(kWide, ints);
  std::vector<double> wide(static_cast<size_t>(kWide.CellCount()));
  for (size_t k = 0; k < wide.size(); ++k) wide[k] = k % 5 == 0 ? 4294967295.0 : static_cast<double>(k);
  const NodePtr unsigned32 = MakeMemorySource(kWide, pixel::UInt32, 0, wide, std::vector<uint8_t>(wide.size(), 1));
  const NodePtr one = MakeScalar(1, true, kWide), seven = MakeScalar(7, true, kWide), none = MakeScalar(0, true, kWide);
  const struct {
    const char* label;
    NodePtr c, t, f;
  } cases[] = {
      {"tiles everywhere, float", cond, floats, withIntNoData},
      {"tiles everywhere, integer", cond, unsigned32, withIntNoData},
      {"scalar false branch", cond, withIntNoData, seven},
      {"scalar true branch", cond, seven, unsigned32},
      {"scalar branches", cond, one, seven},
      {"scalar condition, true", one, floats, withIntNoData},
      {"scalar condition, false", none, floats, withIntNoData},
      {"all scalars", one, seven, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const NodePtr n = MakeCon(c.c, c.t, c.f);
    const Tile tc = c.c->IsScalar() ? Tile{} : EvalAll(c.c);
    const Tile tt = c.t->IsScalar() ? Tile{} : EvalAll(c.t);
    const Tile tf = c.f->IsScalar() ? Tile{} : EvalAll(c.f);
    ExpectFinishedCells(n, [&](size_t k, double& r) {
      const CellOf test = CellAt(c.c, &tc, k);
      if (!test.valid) return false;
      const CellOf taken = test.value != 0 ? CellAt(c.t, &tt, k) : CellAt(c.f, &tf, k);
      r = taken.value;
      return taken.valid;
    });
  }
}

// A tree of conditions, comparisons and arithmetic whose operations are
// read by one consumer each is computed a block at a time, each operation
// by its consumer; the same tree with every operation's result evaluated on
// its own and read from memory gives the same bits.
TEST(FinishCells, TreesComputedBlockByBlockEqualTheirOperationsTileByTile) {
  const GridSpec g = MakeGrid(2101, 7);
  const NodePtr z = MemoryFloat(g, Scattered(8, -20, 20, 0.1, g));
  const NodePtr s = MemoryFloat(g, Scattered(9, 0, 30, 0.1, g));
  const NodePtr big = MemoryInt(g, ScatteredInts(10, 2147483000, 2147483647, 0.05, g));
  auto tree = [&](const std::function<NodePtr(NodePtr)>& read) {
    auto k = [&](double v, bool integer) { return MakeScalar(v, integer, g); };
    // A position index read by four comparisons: one tile, never computed
    // by a consumer.
    const NodePtr tpi = MakeBinary(BinaryOp::Minus, z, MakeBinary(BinaryOp::Times, s, k(0.25, false)));
    auto atMost = [&](const NodePtr& x, double limit) {
      return read(MakeBinary(BinaryOp::LessThanEqual, x, k(limit, false)));
    };
    const NodePtr t1 = atMost(tpi, -5), t2 = atMost(tpi, -1.5), t3 = atMost(tpi, 1.5), t5 = atMost(tpi, 5);
    const NodePtr t4 = atMost(s, 10);
    // A constant branch that is the Int32 result's NoData gives NoData.
    const NodePtr c0 = read(MakeCon(atMost(s, 20), k(kIntNoData, true), k(4, true)));
    const NodePtr c1 = read(MakeCon(t4, k(3, true), c0));
    // An integer sum beyond Int32 in a branch, and a quotient by zero.
    const NodePtr sum = read(MakeBinary(BinaryOp::Plus, big, MakeScalar(600, true, g)));
    const NodePtr c2 = read(MakeCon(t5, sum, read(MakeBinary(BinaryOp::Divide, s, z))));
    const NodePtr c3 = read(MakeCon(t3, c1, c2));
    const NodePtr c4 = read(MakeCon(t2, k(2, true), c3));
    return MakeCon(t1, k(1, true), c4);
  };
  const NodePtr blocks = tree([](NodePtr x) { return x; });
  const NodePtr tiles = tree([](NodePtr x) {
    const Tile t = EvalAll(x);
    return MakeMemorySource(x->Grid(), x->PixelType(), x->NoData(), Plain(t.values), Plain(t.valid));
  });
  for (const int32_t workers : {1, 3}) {
    SCOPED_TRACE(workers);
    const Tile a = EvalAll(blocks, workers, 2), b = EvalAll(tiles, workers, 2);
    ASSERT_EQ(a.values.size(), b.values.size());
    size_t valid = 0;
    for (size_t k = 0; k < a.values.size(); ++k) {
      ASSERT_EQ(a.valid[k], b.valid[k]) << "cell " << k;
      ASSERT_EQ(Bits(a.values[k]), Bits(b.values[k])) << "cell " << k;
      valid += a.valid[k];
    }
    EXPECT_GT(valid, a.values.size() / 2);
  }
}

// A Con whose condition compares cells with a constant takes the choice
// from those cells, without the comparison's ones and zeros: for every
// comparison, the constant on either side, branches of cells and constants,
// and cells that are NoData, infinite, -0, the constant itself and NaN held
// as valid (which compares false but for "not equal"), each cell must be
// what the Con over the comparison's own tile gives.
TEST(FinishCells, ConOverAComparisonWithAConstantIsConOverTheComparisonsCells) {
  std::vector<double> cells = Scattered(11, -4, 4, 0.1);
  std::vector<uint8_t> valid(cells.size());
  for (size_t k = 0; k < cells.size(); ++k) {
    valid[k] = !std::isnan(cells[k]);
    if (!valid[k]) cells[k] = kFloatNoData;
  }
  const double specials[] = {std::nan(""), kInf, -kInf, -0.0, 0.0, 1.5};
  for (size_t k = 0; k < cells.size(); k += 5) cells[k] = specials[(k / 5) % 6], valid[k] = 1;
  const NodePtr x = MakeMemorySource(kWide, pixel::Float32, kFloatNoData, cells, valid);
  const NodePtr floats = MemoryFloat(kWide, Scattered(12, -9, 9, 0.1));
  const NodePtr seven = MakeScalar(7, true, kWide), one = MakeScalar(1, true, kWide);
  const BinaryOp ops[] = {BinaryOp::EqualTo,          BinaryOp::NotEqual, BinaryOp::GreaterThan,
                          BinaryOp::GreaterThanEqual, BinaryOp::LessThan, BinaryOp::LessThanEqual};
  const struct {
    const char* label;
    NodePtr t, f;
  } branches[] = {
      {"constant branches", one, seven}, {"cells when true", floats, seven}, {"cells when false", one, floats}};
  for (const BinaryOp op : ops) {
    for (const bool limitFirst : {false, true}) {
      for (const double limit : {1.5, 0.0}) {
        for (const auto& b : branches) {
          SCOPED_TRACE(std::to_string(static_cast<int>(op)) + (limitFirst ? " limit first, " : " limit second, ") +
                       std::to_string(limit) + ", " + b.label);
          const NodePtr k = MakeScalar(limit, false, kWide);
          const NodePtr test = limitFirst ? MakeBinary(op, k, x) : MakeBinary(op, x, k);
          const Tile held = EvalAll(test);
          const NodePtr tile =
              MakeMemorySource(kWide, test->PixelType(), test->NoData(), Plain(held.values), Plain(held.valid));
          const Tile a = EvalAll(MakeCon(test, b.t, b.f), 2), e = EvalAll(MakeCon(tile, b.t, b.f));
          for (size_t c = 0; c < a.values.size(); ++c) {
            ASSERT_EQ(a.valid[c], e.valid[c]) << "cell " << c;
            ASSERT_EQ(Bits(a.values[c]), Bits(e.values[c])) << "cell " << c;
          }
        }
      }
    }
  }
}

}  // namespace
