// Expressions evaluated as one node give the cells of the same expression
// built operation by operation.

#include <gdal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/Expression.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

// A postfix program in text: a letter names an operand, + - * / apply.
std::vector<ExpressionStep> Program(const std::string& text) {
  std::vector<ExpressionStep> program;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') program.push_back({c - 'a', BinaryOp::Plus});
    if (c == '+') program.push_back({-1, BinaryOp::Plus});
    if (c == '-') program.push_back({-1, BinaryOp::Minus});
    if (c == '*') program.push_back({-1, BinaryOp::Times});
    if (c == '/') program.push_back({-1, BinaryOp::Divide});
  }
  return program;
}

// The same program as a chain of MakeBinary nodes.
NodePtr Chain(const std::vector<NodePtr>& operands, const std::vector<ExpressionStep>& program) {
  std::vector<NodePtr> stack;
  for (const auto& step : program) {
    if (step.operand >= 0) {
      stack.push_back(operands[static_cast<size_t>(step.operand)]);
      continue;
    }
    NodePtr b = stack.back();
    stack.pop_back();
    NodePtr a = stack.back();
    stack.pop_back();
    stack.push_back(MakeBinary(step.op, a, b));
  }
  return stack.back();
}

TEST(Expression, CellsEqualTheChainOfOperations) {
  // Wider than one block of cells, with NoData in every input.
  const GridSpec g = MakeGrid(1500, 3);
  std::vector<double> a = TestSurface(g, 0.05, 1), b = TestSurface(g, 0.05, 2);
  std::vector<int32_t> i(static_cast<size_t>(g.CellCount())), j(i.size());
  for (size_t k = 0; k < i.size(); ++k) {
    i[k] = k % 17 == 0 ? -9999 : static_cast<int32_t>(k * 7919 % 100003) - 50000;
    j[k] = k % 13 == 0 ? -9999 : static_cast<int32_t>(k % 9) - 4;
    if (k % 101 == 0) b[k] = a[k];  // b - a is exactly 0 there
  }
  const std::vector<NodePtr> operands = {
      MemoryFloat(g, a),                           // a
      MemoryFloat(g, b),                           // b
      MemoryInt(g, i),                             // c
      MemoryInt(g, j),                             // d
      MakeScalar(0.3, false),                      // e
      MakeScalar(2147483647.0, true),              // f
      MakeScalar(1e38, false),                     // g
      MakeScalar(-3.4028234663852886e+38, false),  // h: the float NoData itself
      MakeScalar(-2147483647.0, true),             // i
      MakeScalar(1.0, true),                       // j
  };
  const struct {
    const char* what;
    const char* program;
  } cases[] = {
      {"a sum of products of deviations", "ae-be*+ae-ae-*+be-e*+"},
      {"a repeated operand", "aa*a-"},
      {"division by zero cells is NoData", "ab/ba-/"},
      {"integers stay integer and overflow to NoData", "cd*f+"},
      {"integer division gives floats", "cd/a+"},
      {"float overflow is NoData", "ag*g*"},
      {"a result equal to NoData is NoData throughout", "aa-h+g+"},
      {"an integer result equal to NoData is NoData throughout", "cc-i+j-j+"},
      {"constant parts fold first", "aee*e/+"},
  };
  for (const auto& c : cases) {
    const auto program = Program(c.program);
    const NodePtr chain = Chain(operands, program);
    const NodePtr fused = MakeExpression(operands, program);
    EXPECT_EQ(fused->PixelType(), chain->PixelType()) << c.what;
    EXPECT_EQ(fused->NoData(), chain->NoData()) << c.what;
    const Tile expected = EvalAll(chain);
    for (int32_t workers : {1, 3}) {
      const Tile got = EvalAll(fused, workers, 1);
      EXPECT_EQ(Plain(got.valid), Plain(expected.valid)) << c.what;
      EXPECT_EQ(Plain(got.values), Plain(expected.values)) << c.what;
    }
  }
  // One node over its distinct inputs: no tile per operation.
  const NodePtr sum = MakeExpression(operands, Program("ae*be*+ae*+"));
  ASSERT_EQ(sum->Children().size(), 3u);
  EXPECT_EQ(sum->Children()[0], operands[0]);
  EXPECT_EQ(sum->Children()[1], operands[4]);
  EXPECT_EQ(sum->Children()[2], operands[1]);
}

// An expression over other expressions and operations (the deviations of
// variables, sums of their products, a sum over those) computes them among
// its own steps, each shared one once, and gives the cells of the whole
// chain built operation by operation.
TEST(Expression, ExpressionsOverExpressionsAreOnePassOverTheirInputs) {
  const GridSpec g = MakeGrid(1500, 4);
  std::vector<double> x = TestSurface(g, 0.05, 3), y = TestSurface(g, 0.05, 4);
  std::vector<int32_t> z(static_cast<size_t>(g.CellCount()));
  for (size_t k = 0; k < z.size(); ++k) {
    z[k] = k % 19 == 0 ? -9999 : static_cast<int32_t>(k % 7) - 3;  // zeros to divide by
    if (k % 97 == 0) y[k] = x[k];
  }
  const NodePtr sx = MemoryFloat(g, x), sy = MemoryFloat(g, y), sz = MemoryInt(g, z);
  const NodePtr mean = MakeScalar(1500.25, false), weight = MakeScalar(0.37, false), two = MakeScalar(2, true);
  // Operations as a tool makes them one by one, and one that stays a child.
  const NodePtr dx = MakeBinary(BinaryOp::Minus, sx, mean);
  const NodePtr dy = MakeBinary(BinaryOp::Minus, sy, mean);
  const NodePtr ratio = MakeBinary(BinaryOp::Divide, dx, sz);
  const NodePtr twice = MakeBinary(BinaryOp::Times, sz, two);  // integer
  const NodePtr above = MakeBinary(BinaryOp::GreaterThan, sx, sy);
  // Built of chains only, for the expected cells.
  const std::vector<NodePtr> chainOperands = {dx, dy, weight, ratio, twice, above};
  const auto firstProgram = Program("ac*bc*+ab*+d+");  // dx*w + dy*w + dx*dy + ratio
  const auto secondProgram = Program("ae*f+");         // dx*twice + above
  const NodePtr firstChain = Chain(chainOperands, firstProgram);
  const NodePtr secondChain = Chain(chainOperands, secondProgram);
  const NodePtr chain = Chain({firstChain, secondChain, dx, dy}, Program("ac*bd*+"));
  // The same through expressions.
  const NodePtr first = MakeExpression(chainOperands, firstProgram);
  const NodePtr second = MakeExpression(chainOperands, secondProgram);
  const NodePtr fused = MakeExpression({first, second, dx, dy}, Program("ac*bd*+"));
  EXPECT_EQ(fused->PixelType(), chain->PixelType());
  const Tile expected = EvalAll(chain);
  for (int32_t workers : {1, 3}) {
    const Tile got = EvalAll(fused, workers, 1);
    EXPECT_EQ(Plain(got.valid), Plain(expected.valid));
    EXPECT_EQ(Plain(got.values), Plain(expected.values));
  }
  // Its inputs are the variables, the constants and the comparison; nothing
  // in between is a tile.
  const std::vector<NodePtr> inputs = {sx, mean, weight, sy, sz, two, above};
  std::vector<NodePtr> children = fused->Children();
  ASSERT_EQ(children.size(), inputs.size());
  for (const NodePtr& input : inputs) EXPECT_NE(std::find(children.begin(), children.end(), input), children.end());
}

// Tiled files under an expression are read a few rows at a time from their
// decoded block rows: the same bits as the same cells held in memory, for
// every worker count and strip height, beside another reader of one file.
TEST(Expression, FilesReadByRowWindowsGiveTheSameBits) {
  GDALAllRegister();
  fixtures::TempDir dir;
  const GridSpec g = MakeGrid(700, 90);
  const std::vector<double> x = TestSurface(g, 0.03, 7), y = TestSurface(g, 0.03, 8);
  ASSERT_TRUE(WriteTiledFloat(dir / "x.tif", g, x, 256, 16));
  ASSERT_TRUE(WriteTiledFloat(dir / "y.tif", g, y, 256, 16));
  const NodePtr fx = MakeFileSource(dir / "x.tif", 0), fy = MakeFileSource(dir / "y.tif", 0);
  ASSERT_TRUE(fx->ComputesWindows());
  const NodePtr mean = MakeScalar(1499.5, false), weight = MakeScalar(-0.61, false);
  // The deviations, a sum of their products and the sum over it, with a
  // comparison that reads one file as a tile.
  auto surface = [&](const NodePtr& a, const NodePtr& b) {
    const NodePtr da = MakeBinary(BinaryOp::Minus, a, mean), db = MakeBinary(BinaryOp::Minus, b, mean);
    const NodePtr step = MakeExpression({da, db, weight}, Program("ac*bc*+ab*+"));
    return MakeExpression({step, da, MakeBinary(BinaryOp::LessThan, a, b)}, Program("ab*c+"));
  };
  const Tile expected = EvalAll(surface(MemoryFloat(g, x), MemoryFloat(g, y)));
  const NodePtr fused = surface(fx, fy);
  for (auto [workers, stripRows] : {std::tuple{1, 0}, std::tuple{3, 7}, std::tuple{8, 16}, std::tuple{2, 90}}) {
    SCOPED_TRACE(std::to_string(workers) + " workers, strips of " + std::to_string(stripRows));
    const Tile got = EvalAll(fused, workers, stripRows);
    EXPECT_EQ(Plain(got.valid), Plain(expected.valid));
    EXPECT_EQ(Plain(got.values), Plain(expected.values));
  }
}

TEST(Expression, SingleOperandsAndConstantsNeedNoNode) {
  const GridSpec g = MakeGrid(3, 1);
  const NodePtr a = MemoryFloat(g, {1, 2, 3});
  EXPECT_EQ(MakeExpression({a}, Program("a")), a);
  const NodePtr folded = MakeExpression({MakeScalar(6, true), MakeScalar(4, true)}, Program("ab/"));
  ASSERT_TRUE(folded->IsScalar());
  EXPECT_EQ(folded->ScalarValue(), 1.5);
  EXPECT_EQ(folded->PixelType(), pixel::Float32);
}

TEST(Expression, MalformedProgramsAndOtherGridsAreRefused) {
  const NodePtr a = MemoryFloat(MakeGrid(3, 1), {1, 2, 3});
  const NodePtr other = MemoryFloat(MakeGrid(4, 1), {1, 2, 3, 4});
  const struct {
    const char* what;
    std::vector<NodePtr> operands;
    std::vector<ExpressionStep> program;
    int32_t error;
  } cases[] = {
      {"operation without operands", {a}, Program("a+"), os::err::EngineInvalid},
      {"two values left", {a}, Program("aa"), os::err::EngineInvalid},
      {"missing operand", {a}, Program("ab+"), os::err::EngineInvalid},
      {"comparison", {a}, {{0}, {0}, {-1, BinaryOp::LessThan}}, os::err::EngineInvalid},
      {"other grids", {a, other}, Program("ab+"), os::err::EngineInvalid},
      {"no input", {nullptr}, Program("a"), os::err::ObjectNotSet},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { MakeExpression(c.operands, c.program); }), c.error) << c.what;
}

}  // namespace
