#include "platform/host/engine/Expression.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

// Cells of one block: the intermediate values of a block stay in the cache.
constexpr size_t kBlock = 1024;

// The result type of one operation, as MakeBinary gives it.
int32_t StepType(BinaryOp op, int32_t a, int32_t b) {
  if (op == BinaryOp::Divide) return pixel::Float32;
  return IsIntegerType(a) && IsIntegerType(b) ? pixel::Int32 : pixel::Float32;
}

double ExpressionNoDataOf(int32_t type) { return type == pixel::Int32 ? kIntNoData : kFloatNoData; }

struct FusedStep {
  int32_t operand;
  BinaryOp op;
  int32_t type;  // of the operation's result
};

// Within a block an invalid cell is a NaN: every operation then carries
// NoData through without a validity byte, and its checks are those of a
// node's Finish (NaN and values beyond the type fail them). A Float32
// result may not be the float NoData, -FLT_MAX, either: that is the lower
// bound, excluded.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFloatLimit = 3.4028234663852886e+38;

// A side of an operation: a block of cells or a broadcast constant.
struct BlockCells {
  const double* v;
  double At(size_t k) const { return v[k]; }
};
struct BlockConstant {
  double s;
  double At(size_t) const { return s; }
};

template <class A, class B, class F>
void Apply(const A& a, const B& b, size_t m, int32_t type, double* r, F f) {
  if (type == pixel::Float32) {
    for (size_t k = 0; k < m; ++k) {
      const double v = static_cast<float>(f(a.At(k), b.At(k)));
      // Both comparisons always run (no branch in the loop); the quiet
      // comparisons keep NaN out without raising floating-point exceptions.
      const int inRange =
          static_cast<int>(std::isgreater(v, -kFloatLimit)) & static_cast<int>(std::islessequal(v, kFloatLimit));
      r[k] = inRange != 0 ? v : kNaN;
    }
    return;
  }
  for (size_t k = 0; k < m; ++k) {
    double v = f(a.At(k), b.At(k));
    r[k] = RoundToType(type, v) && v != kIntNoData ? v : kNaN;
  }
}

// Division by zero gives an infinity or NaN, which the checks refuse.
template <class A, class B>
void ApplyOp(BinaryOp op, const A& a, const B& b, size_t m, int32_t type, double* r) {
  switch (op) {
    case BinaryOp::Plus:
      return Apply(a, b, m, type, r, [](double x, double y) { return x + y; });
    case BinaryOp::Minus:
      return Apply(a, b, m, type, r, [](double x, double y) { return x - y; });
    case BinaryOp::Times:
      return Apply(a, b, m, type, r, [](double x, double y) { return x * y; });
    default:
      return Apply(a, b, m, type, r, [](double x, double y) { return x / y; });
  }
}

// A value on the evaluation stack: a block or a constant.
struct StackValue {
  const double* v = nullptr;
  double s = 0;
  bool constant = false;
};

void ApplyValues(BinaryOp op, const StackValue& a, const StackValue& b, size_t m, int32_t type, double* r) {
  if (a.constant && b.constant) return ApplyOp(op, BlockConstant{a.s}, BlockConstant{b.s}, m, type, r);
  if (a.constant) return ApplyOp(op, BlockConstant{a.s}, BlockCells{b.v}, m, type, r);
  if (b.constant) return ApplyOp(op, BlockCells{a.v}, BlockConstant{b.s}, m, type, r);
  ApplyOp(op, BlockCells{a.v}, BlockCells{b.v}, m, type, r);
}

class ExpressionNode final : public Node {
 public:
  ExpressionNode(const GridSpec& grid, std::vector<NodePtr> operands, std::vector<FusedStep> program, size_t depth)
      : Node(grid, program.back().type, ExpressionNoDataOf(program.back().type), 0, std::move(operands)),
        program_(std::move(program)),
        depth_(depth) {}
  const char* Kind() const override { return "Cellwise"; }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const auto& operands = Children();
    std::vector<TilePtr> tiles(operands.size());
    for (size_t i = 0; i < operands.size(); ++i)
      if (!operands[i]->IsScalar()) tiles[i] = ctx.Rows(operands[i], r0, r1);
    out.Resize(r0, r1, Grid().cols);
    const size_t n = out.values.size();
    // Stack position p keeps its block in slot p; an operation writes its
    // result where its left operand stood.
    std::vector<double> slots(depth_ * kBlock);
    std::vector<StackValue> stack(depth_);
    const double noData = NoData();
    for (size_t base = 0; base < n; base += kBlock) {
      const size_t m = std::min(kBlock, n - base);
      size_t sp = 0;
      for (const FusedStep& step : program_) {
        if (step.operand >= 0) {
          const size_t i = static_cast<size_t>(step.operand);
          StackValue& top = stack[sp];
          top.constant = !tiles[i];
          if (top.constant) {
            top.s = operands[i]->ScalarValue();
          } else {
            double* block = slots.data() + sp * kBlock;
            const size_t first = tiles[i]->Index(0, r0) + base;
            const double* v = tiles[i]->values.data() + first;
            const uint8_t* ok = tiles[i]->valid.data() + first;
            for (size_t k = 0; k < m; ++k) {
              const double x = v[k];
              block[k] = ok[k] != 0 ? x : kNaN;
            }
            top.v = block;
          }
          ++sp;
          continue;
        }
        const StackValue b = stack[--sp];
        const StackValue a = stack[--sp];
        double* r = slots.data() + sp * kBlock;
        ApplyValues(step.op, a, b, m, step.type, r);
        stack[sp++] = StackValue{r, 0, false};
      }
      const double* v = stack[0].v;
      double* values = out.values.data() + base;
      uint8_t* valid = out.valid.data() + base;
      for (size_t k = 0; k < m; ++k) {
        const double x = v[k];
        values[k] = x == x ? x : noData;  // NaN: NoData
      }
      // No valid result equals the NoData value: the checks refused it.
      for (size_t k = 0; k < m; ++k) valid[k] = values[k] != noData;
    }
  }

 private:
  std::vector<FusedStep> program_;
  size_t depth_;
};

[[noreturn]] void Malformed(const std::string& what) { throw Error(err::EngineInvalid, "RasterEngine", what); }

}  // namespace

NodePtr MakeExpression(std::vector<NodePtr> operands, std::vector<ExpressionStep> program) {
  for (const auto& operand : operands)
    if (!operand) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  // Constant parts are folded first, as MakeBinary folds them; what stays is
  // a program over unique operands.
  struct Item {
    NodePtr node;                  // a single operand (or folded constant)
    std::vector<FusedStep> steps;  // else: the steps that compute it
  };
  std::vector<NodePtr> unique;
  auto indexOf = [&unique](const NodePtr& node) {
    const auto it = std::find(unique.begin(), unique.end(), node);
    if (it != unique.end()) return static_cast<int32_t>(it - unique.begin());
    unique.push_back(node);
    return static_cast<int32_t>(unique.size() - 1);
  };
  auto stepsOf = [&indexOf](Item& item) {
    if (item.node) return std::vector<FusedStep>{{indexOf(item.node), BinaryOp::Plus, item.node->PixelType()}};
    return std::move(item.steps);
  };
  std::vector<Item> stack;
  for (const ExpressionStep& step : program) {
    if (step.operand >= 0) {
      if (static_cast<size_t>(step.operand) >= operands.size()) Malformed("An expression names a missing operand");
      stack.push_back({operands[static_cast<size_t>(step.operand)], {}});
      continue;
    }
    if (step.op != BinaryOp::Plus && step.op != BinaryOp::Minus && step.op != BinaryOp::Times &&
        step.op != BinaryOp::Divide)
      Malformed("An expression holds an operation other than + - * /");
    if (stack.size() < 2) Malformed("An expression's operation lacks an operand");
    Item b = std::move(stack.back());
    stack.pop_back();
    Item a = std::move(stack.back());
    stack.pop_back();
    if (a.node && b.node && a.node->IsScalar() && b.node->IsScalar()) {
      stack.push_back({MakeBinary(step.op, a.node, b.node), {}});
      continue;
    }
    std::vector<FusedStep> steps = stepsOf(a);
    std::vector<FusedStep> right = stepsOf(b);
    steps.insert(steps.end(), right.begin(), right.end());
    steps.push_back({-1, step.op, 0});
    stack.push_back({nullptr, std::move(steps)});
  }
  if (stack.size() != 1) Malformed("An expression must leave one value");
  if (stack.back().node) return stack.back().node;

  std::vector<FusedStep> steps = std::move(stack.back().steps);
  const GridSpec* grid = nullptr;
  for (const auto& node : unique) {
    if (node->IsScalar()) continue;
    if (grid && !grid->SameCells(node->Grid()))
      throw Error(err::EngineInvalid, "RasterEngine", "Operands of a cell-by-cell operation lie on different grids");
    grid = &node->Grid();
  }
  // The types and the stack depth.
  std::vector<int32_t> types;
  size_t depth = 0;
  for (FusedStep& step : steps) {
    if (step.operand >= 0) {
      types.push_back(unique[static_cast<size_t>(step.operand)]->PixelType());
      depth = std::max(depth, types.size());
      continue;
    }
    const int32_t b = types.back();
    types.pop_back();
    step.type = StepType(step.op, types.back(), b);
    types.back() = step.type;
  }
  const GridSpec cells = grid ? *grid : unique.front()->Grid();
  return std::make_shared<ExpressionNode>(cells, std::move(unique), std::move(steps), depth);
}

}  // namespace host::engine
