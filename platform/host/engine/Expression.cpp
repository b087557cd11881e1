#include "platform/host/engine/Expression.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

// The result type of one operation, as MakeBinary gives it.
int32_t StepType(BinaryOp op, int32_t a, int32_t b) {
  if (op == BinaryOp::Divide) return pixel::Float32;
  return IsIntegerType(a) && IsIntegerType(b) ? pixel::Int32 : pixel::Float32;
}

double ExpressionNoDataOf(int32_t type) { return type == pixel::Int32 ? kIntNoData : kFloatNoData; }

// Within a block an invalid cell is a NaN: every operation then carries
// NoData through without a validity byte, and its checks are those of a
// node's Finish (NaN and values beyond the type fail them). A Float32
// result may not be the float NoData, -FLT_MAX, either: that is the lower
// bound, excluded.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFloatLimit = 3.4028234663852886e+38;

// A side of an operation: a block of cells or a broadcast constant.
struct BlockCells {
  const double* __restrict v;
  double At(size_t k) const { return v[k]; }
};
struct BlockConstant {
  double s;
  double At(size_t) const { return s; }
};

template <class A, class B, class F>
[[gnu::always_inline]] inline void Apply(const A& a, const B& b, size_t m, int32_t type, double* __restrict r, F f) {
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
[[gnu::always_inline]] inline void ApplyOp(BinaryOp op, const A& a, const B& b, size_t m, int32_t type,
                                           double* __restrict r) {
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

// One value of an expression: a leaf (one of the node's children: a
// constant or the cells of another node) or an operation on two earlier
// values. Every value but a constant has a block slot of its own while it
// is still to be read.
struct ProgramValue {
  bool leaf = false;
  int32_t child = -1;  // leaf: the child's index
  BinaryOp op = BinaryOp::Plus;
  int32_t a = -1, b = -1;  // operation: the values it combines
  int32_t type = 0;        // the value's pixel type
  int32_t slot = -1;       // -1: a constant
  double constant = 0;
};

// Where a block's cells come from and go to: per child the cells of the
// node's rows (null for a constant), and the output rows.
struct BlockIo {
  const double* const* childValues;
  const uint8_t* const* childValid;
  double* values;
  uint8_t* valid;
  double noData;
};

// The cells [base, base + m) of every value, the last value's into the
// output. Compiled for AVX-512 and AVX2 as well (their operations on eight
// or four doubles at once round each cell exactly as two at once do; no
// contraction into fused multiply-adds, which would change them), the
// widest the processor has picked when the library loads.
[[gnu::target_clones("avx512f", "avx2", "default")]] void EvaluateBlock(const ProgramValue* program, size_t count,
                                                                        int32_t root, const BlockIo& io, size_t base,
                                                                        size_t m, double* slots, size_t blockCells) {
  for (size_t i = 0; i < count; ++i) {
    const ProgramValue& p = program[i];
    if (p.slot < 0) continue;
    double* __restrict r = slots + static_cast<size_t>(p.slot) * blockCells;
    if (p.leaf) {
      const double* __restrict v = io.childValues[p.child] + base;
      const uint8_t* __restrict ok = io.childValid[p.child] + base;
      for (size_t k = 0; k < m; ++k) {
        const double x = v[k];
        r[k] = ok[k] != 0 ? x : kNaN;
      }
      continue;
    }
    const ProgramValue& a = program[p.a];
    const ProgramValue& b = program[p.b];
    const double* av = a.slot < 0 ? nullptr : slots + static_cast<size_t>(a.slot) * blockCells;
    const double* bv = b.slot < 0 ? nullptr : slots + static_cast<size_t>(b.slot) * blockCells;
    if (!av && !bv)
      ApplyOp(p.op, BlockConstant{a.constant}, BlockConstant{b.constant}, m, p.type, r);
    else if (!av)
      ApplyOp(p.op, BlockConstant{a.constant}, BlockCells{bv}, m, p.type, r);
    else if (!bv)
      ApplyOp(p.op, BlockCells{av}, BlockConstant{b.constant}, m, p.type, r);
    else
      ApplyOp(p.op, BlockCells{av}, BlockCells{bv}, m, p.type, r);
  }
  const double* __restrict v = slots + static_cast<size_t>(program[root].slot) * blockCells;
  double* __restrict values = io.values + base;
  uint8_t* __restrict valid = io.valid + base;
  const double noData = io.noData;
  for (size_t k = 0; k < m; ++k) {
    const double x = v[k];
    values[k] = x == x ? x : noData;  // NaN: NoData
  }
  // No valid result equals the NoData value: the checks refused it.
  for (size_t k = 0; k < m; ++k) valid[k] = values[k] != noData;
}

class ExpressionNode final : public Node {
 public:
  ExpressionNode(const GridSpec& grid, std::vector<NodePtr> children, std::vector<ProgramValue> program, int32_t root)
      : Node(grid, program[static_cast<size_t>(root)].type, ExpressionNoDataOf(program[static_cast<size_t>(root)].type),
             0, std::move(children)),
        program_(std::move(program)),
        root_(root) {
    Schedule();
  }
  const char* Kind() const override { return "Cellwise"; }
  const std::vector<ProgramValue>& Program() const { return program_; }
  int32_t Root() const { return root_; }

  // A file's cells are read a few rows at a time (from the block rows its
  // workers share), so that they are still in the cache when the rows'
  // values are computed, and no tile of the strip is held for them.
  bool ReadsWindowsOf(size_t index) const override { return Children()[index]->ComputesWindows(); }

  int64_t ScratchBytes(int32_t) const override {
    return WindowedChildren() * ChunkRows() * Grid().cols * 9 + static_cast<int64_t>(slots_) * blockCells_ * 8;
  }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const auto& children = Children();
    const int32_t cols = Grid().cols;
    std::vector<TilePtr> tiles(children.size());
    bool windowed = false;
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i]->IsScalar()) continue;
      if (ReadsWindowsOf(i))
        windowed = true;
      else
        tiles[i] = ctx.Rows(children[i], r0, r1);
    }
    out.Resize(r0, r1, cols);
    std::vector<Tile> windows(children.size());
    std::vector<const double*> values(children.size(), nullptr);
    std::vector<const uint8_t*> valid(children.size(), nullptr);
    CellVector<double> slots(static_cast<size_t>(slots_) * blockCells_);
    const int32_t step = windowed ? ChunkRows() : r1 - r0;
    for (int32_t a = r0; a < r1; a += step) {
      const int32_t e = std::min(r1, a + step);
      for (size_t i = 0; i < children.size(); ++i) {
        if (tiles[i]) {
          const size_t first = tiles[i]->Index(0, a);
          values[i] = tiles[i]->values.data() + first;
          valid[i] = tiles[i]->valid.data() + first;
        } else if (!children[i]->IsScalar()) {
          children[i]->ComputeWindow(ctx, a, e, 0, cols, windows[i]);
          values[i] = windows[i].values.data();
          valid[i] = windows[i].valid.data();
        }
      }
      const size_t first = out.Index(0, a);
      const BlockIo io{values.data(), valid.data(), out.values.data() + first, out.valid.data() + first, NoData()};
      const size_t n = static_cast<size_t>(e - a) * static_cast<size_t>(cols);
      for (size_t base = 0; base < n; base += blockCells_)
        EvaluateBlock(program_.data(), program_.size(), root_, io, base, std::min(blockCells_, n - base), slots.data(),
                      blockCells_);
    }
  }

 private:
  // Gives every value but a constant a slot, taken back after its last
  // reader: a slot an operation reads is never the one it writes.
  void Schedule() {
    const size_t count = program_.size();
    std::vector<size_t> lastRead(count, 0);
    for (size_t i = 0; i < count; ++i) {
      if (program_[i].leaf) continue;
      lastRead[static_cast<size_t>(program_[i].a)] = i;
      lastRead[static_cast<size_t>(program_[i].b)] = i;
    }
    lastRead[static_cast<size_t>(root_)] = count;
    std::vector<int32_t> free;
    for (size_t i = 0; i < count; ++i) {
      ProgramValue& p = program_[i];
      if (p.leaf && Children()[static_cast<size_t>(p.child)]->IsScalar()) {
        p.constant = Children()[static_cast<size_t>(p.child)]->ScalarValue();
        p.slot = -1;
        continue;
      }
      if (free.empty()) {
        p.slot = slots_++;
      } else {
        p.slot = free.back();
        free.pop_back();
      }
      if (p.leaf) continue;
      for (const int32_t operand : {p.a, p.b}) {
        const ProgramValue& o = program_[static_cast<size_t>(operand)];
        if (o.slot >= 0 && lastRead[static_cast<size_t>(operand)] == i &&
            std::find(free.begin(), free.end(), o.slot) == free.end())
          free.push_back(o.slot);
      }
    }
    // The blocks of all slots stay within the first-level cache.
    constexpr size_t kSlotBytes = 24 * 1024;
    blockCells_ = std::clamp<size_t>(kSlotBytes / sizeof(double) / static_cast<size_t>(std::max(slots_, 1)), 64, 1024);
    blockCells_ -= blockCells_ % 32;
  }

  // Rows read at a time from the files: their windows together within
  // about half the second-level cache, one row at least.
  int32_t ChunkRows() const {
    constexpr int64_t kWindowBytes = 512 * 1024;
    const int64_t cells = kWindowBytes / (9 * std::max<int64_t>(WindowedChildren(), 1));
    return static_cast<int32_t>(std::max<int64_t>(1, cells / std::max(Grid().cols, 1)));
  }

  // Children read a few rows at a time (files).
  int64_t WindowedChildren() const {
    int64_t windowed = 0;
    for (size_t i = 0; i < Children().size(); ++i) windowed += ReadsWindowsOf(i) ? 1 : 0;
    return windowed;
  }

  std::vector<ProgramValue> program_;
  int32_t root_;
  int32_t slots_ = 0;
  size_t blockCells_ = 1024;
};

// The values of an expression over the nodes it is given: an expression or
// an arithmetic operation among them is taken apart into its own values
// (an expression over the results of others is one pass over their
// inputs), a value several of them compute is computed once.
class ProgramBuilder {
 public:
  int32_t Of(const NodePtr& node) {
    if (const auto it = ofNode_.find(node.get()); it != ofNode_.end()) return it->second;
    int32_t value;
    BinaryOp op;
    NodePtr a, b;
    if (const auto* expression = dynamic_cast<const ExpressionNode*>(node.get())) {
      const std::vector<ProgramValue>& program = expression->Program();
      std::vector<int32_t> mapped(program.size());
      for (size_t i = 0; i < program.size(); ++i) {
        const ProgramValue& p = program[i];
        mapped[i] = p.leaf ? Of(expression->Children()[static_cast<size_t>(p.child)])
                           : Operation(p.op, mapped[static_cast<size_t>(p.a)], mapped[static_cast<size_t>(p.b)]);
      }
      value = mapped[static_cast<size_t>(expression->Root())];
    } else if (ArithmeticParts(node, op, a, b)) {
      const int32_t x = Of(a);
      const int32_t y = Of(b);
      value = Operation(op, x, y);
    } else {
      ProgramValue leaf;
      leaf.leaf = true;
      leaf.child = static_cast<int32_t>(children.size());
      leaf.type = node->PixelType();
      children.push_back(node);
      value = Add(leaf);
    }
    ofNode_[node.get()] = value;
    return value;
  }

  int32_t Operation(BinaryOp op, int32_t a, int32_t b) {
    const auto key = std::make_tuple(static_cast<int32_t>(op), a, b);
    if (const auto it = operations_.find(key); it != operations_.end()) return it->second;
    ProgramValue p;
    p.op = op;
    p.a = a;
    p.b = b;
    p.type = StepType(op, program[static_cast<size_t>(a)].type, program[static_cast<size_t>(b)].type);
    return operations_[key] = Add(p);
  }

  std::vector<NodePtr> children;
  std::vector<ProgramValue> program;

 private:
  int32_t Add(const ProgramValue& p) {
    program.push_back(p);
    return static_cast<int32_t>(program.size() - 1);
  }
  std::unordered_map<const Node*, int32_t> ofNode_;
  std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> operations_;
};

[[noreturn]] void Malformed(const std::string& what) { throw Error(err::EngineInvalid, "RasterEngine", what); }

}  // namespace

NodePtr MakeExpression(std::vector<NodePtr> operands, std::vector<ExpressionStep> program) {
  for (const auto& operand : operands)
    if (!operand) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  // Constant parts are folded first, as MakeBinary folds them; what stays is
  // a program over unique operands.
  struct FusedStep {
    int32_t operand;
    BinaryOp op;
  };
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
    if (item.node) return std::vector<FusedStep>{{indexOf(item.node), BinaryOp::Plus}};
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
    steps.push_back({-1, step.op});
    stack.push_back({nullptr, std::move(steps)});
  }
  if (stack.size() != 1) Malformed("An expression must leave one value");
  if (stack.back().node) return stack.back().node;

  const GridSpec* grid = nullptr;
  for (const auto& node : unique) {
    if (node->IsScalar()) continue;
    if (grid && !grid->SameCells(node->Grid()))
      throw Error(err::EngineInvalid, "RasterEngine", "Operands of a cell-by-cell operation lie on different grids");
    grid = &node->Grid();
  }
  ProgramBuilder builder;
  std::vector<int32_t> values;
  for (const FusedStep& step : stack.back().steps) {
    if (step.operand >= 0) {
      values.push_back(builder.Of(unique[static_cast<size_t>(step.operand)]));
      continue;
    }
    const int32_t b = values.back();
    values.pop_back();
    values.back() = builder.Operation(step.op, values.back(), b);
  }
  const GridSpec cells = grid ? *grid : unique.front()->Grid();
  return std::make_shared<ExpressionNode>(cells, std::move(builder.children), std::move(builder.program),
                                          values.back());
}

}  // namespace host::engine
