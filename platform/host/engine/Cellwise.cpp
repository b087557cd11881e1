#include "platform/host/engine/Cellwise.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

class ScalarNode final : public Node {
 public:
  ScalarNode(double value, int32_t type, GridSpec grid)
      : Node(std::move(grid), type, type == pixel::Int32 ? kIntNoData : kFloatNoData, 0, {}), value_(value) {}
  const char* Kind() const override { return "Scalar"; }
  bool IsScalar() const override { return true; }
  double ScalarValue() const override { return value_; }
  void Compute(EvalContext&, int32_t r0, int32_t r1, Tile& out) const override {
    out.Resize(r0, r1, Grid().cols);
    std::fill(out.values.begin(), out.values.end(), value_);
    std::fill(out.valid.begin(), out.valid.end(), uint8_t{1});
  }

 private:
  double value_;
};

// Cells as the loops read them: cell k at values[k] and valid[k], or a
// broadcast scalar.
struct Cells {
  bool perCell = false;
  const double* values = nullptr;
  const uint8_t* valid = nullptr;
  double scalar = 0.0;
};

// One operand as a node fetched it: the rows of a tile (cell k of the
// window at values[k]), held while it is read, or a broadcast scalar.
struct Operand {
  TilePtr tile;
  Cells cells;
  double Value(size_t k) const { return tile ? cells.values[k] : cells.scalar; }
  bool Valid(size_t k) const { return tile ? cells.valid[k] != 0 : true; }
  // The cells from cell k0 of the window on.
  Cells From(size_t k0) const {
    Cells c = cells;
    if (c.perCell) c.values += k0, c.valid += k0;
    return c;
  }
};

Operand Fetch(EvalContext& ctx, const NodePtr& node, int32_t r0, int32_t r1) {
  Operand o;
  if (node->IsScalar()) {
    o.cells.scalar = node->ScalarValue();
  } else {
    o.tile = ctx.Rows(node, r0, r1);
    const size_t first = o.tile->Index(0, r0);
    o.cells.perCell = true;
    o.cells.values = o.tile->values.data() + first;
    o.cells.valid = o.tile->valid.data() + first;
  }
  return o;
}

const GridSpec& GridOf(const std::vector<NodePtr>& operands) {
  for (const auto& n : operands)
    if (!n->IsScalar()) return n->Grid();
  return operands.front()->Grid();
}

void CheckOperands(const std::vector<NodePtr>& operands) {
  const GridSpec* grid = nullptr;
  for (const auto& n : operands) {
    if (!n) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
    if (n->IsScalar()) continue;
    if (grid && !grid->SameCells(n->Grid()))
      throw Error(err::EngineInvalid, "RasterEngine", "Operands of a cell-by-cell operation lie on different grids");
    grid = &n->Grid();
  }
}

// Cells computed and then finished at a time: few enough that the finishing
// pass, and the consumer of a block computed for it, find them still in the
// first-level cache.
constexpr size_t kBlockCells = 1024;

int32_t TypeOf(int32_t t) { return IsIntegerType(t) ? pixel::Int32 : pixel::Float32; }
double NoDataOf(int32_t t) { return t == pixel::Int32 ? kIntNoData : kFloatNoData; }

// Returns false when the cell is NoData.
bool ApplyBinary(BinaryOp op, double a, double b, double& r) {
  switch (op) {
    case BinaryOp::Plus:
      r = a + b;
      return true;
    case BinaryOp::Minus:
      r = a - b;
      return true;
    case BinaryOp::Times:
      r = a * b;
      return true;
    case BinaryOp::Divide:
      if (b == 0) return false;
      r = a / b;
      return true;
    case BinaryOp::EqualTo:
      r = a == b;
      return true;
    case BinaryOp::NotEqual:
      r = a != b;
      return true;
    case BinaryOp::GreaterThan:
      r = a > b;
      return true;
    case BinaryOp::GreaterThanEqual:
      r = a >= b;
      return true;
    case BinaryOp::LessThan:
      r = a < b;
      return true;
    case BinaryOp::LessThanEqual:
      r = a <= b;
      return true;
    case BinaryOp::Mask:
      r = a;
      return true;
  }
  return false;
}

int32_t BinaryType(BinaryOp op, const NodePtr& a, const NodePtr& b) {
  switch (op) {
    case BinaryOp::Plus:
    case BinaryOp::Minus:
    case BinaryOp::Times:
      return IsIntegerType(a->PixelType()) && IsIntegerType(b->PixelType()) ? pixel::Int32 : pixel::Float32;
    case BinaryOp::Divide:
      return pixel::Float32;
    case BinaryOp::Mask:
      return TypeOf(a->PixelType());
    default:
      return pixel::Int32;
  }
}

// The per-cell loop over m cells of two operands, specialised for tile and
// scalar operands so the inner loop has no dispatch: cell(k, x, y, valid)
// for each cell, valid when both operands' cells are.
template <class Cell>
[[gnu::always_inline]] inline void PairLoop(const Cells& a, const Cells& b, size_t m, Cell cell) {
  if (a.perCell && b.perCell) {
    const double* __restrict x = a.values;
    const double* __restrict y = b.values;
    const uint8_t* __restrict vx = a.valid;
    const uint8_t* __restrict vy = b.valid;
    for (size_t k = 0; k < m; ++k) cell(k, x[k], y[k], (vx[k] & vy[k]) != 0);
  } else if (a.perCell) {
    const double* __restrict x = a.values;
    const uint8_t* __restrict vx = a.valid;
    const double y = b.scalar;
    for (size_t k = 0; k < m; ++k) cell(k, x[k], y, vx[k] != 0);
  } else if (b.perCell) {
    const double x = a.scalar;
    const double* __restrict y = b.values;
    const uint8_t* __restrict vy = b.valid;
    for (size_t k = 0; k < m; ++k) cell(k, x, y[k], vy[k] != 0);
  } else {
    for (size_t k = 0; k < m; ++k) cell(k, a.scalar, b.scalar, true);
  }
}

// One operation over m cells. Every cell gets a value, valid or not: the
// finishing pass puts NoData in the invalid ones, and a loop without a
// branch per cell vectorises.
template <class F>
[[gnu::always_inline]] inline void BinaryLoop(const Cells& a, const Cells& b, size_t m, double* __restrict r,
                                              uint8_t* __restrict ok, F f) {
  PairLoop(a, b, m, [=](size_t k, double x, double y, bool valid) {
    const bool defined = f(x, y, r[k]);
    ok[k] = valid & defined;
  });
}

// A comparison over m cells, finished in the same pass: its 1 or 0 is what
// finishing an Int32 result of the engine's NoData leaves of it, so only
// the invalid cells need NoData.
template <class F>
[[gnu::always_inline]] inline void CompareLoop(const Cells& a, const Cells& b, size_t m, double* __restrict r,
                                               uint8_t* __restrict ok, F f) {
  PairLoop(a, b, m, [=](size_t k, double x, double y, bool valid) {
    r[k] = valid ? (f(x, y) ? 1.0 : 0.0) : kIntNoData;
    ok[k] = valid;
  });
}

// Whether op is a comparison, then done and finished over the m cells.
// The loops here and in RunBinary and SelectBlock are compiled for AVX-512
// and AVX2 as well: each cell's operation is the same exact one.
[[gnu::target_clones("avx512f", "avx2", "default")]] bool RunFinishedComparison(BinaryOp op, const Cells& a,
                                                                                const Cells& b, size_t m, double* r,
                                                                                uint8_t* ok) {
  switch (op) {
    case BinaryOp::EqualTo:
      return CompareLoop(a, b, m, r, ok, [](double x, double y) { return x == y; }), true;
    case BinaryOp::NotEqual:
      return CompareLoop(a, b, m, r, ok, [](double x, double y) { return x != y; }), true;
    case BinaryOp::GreaterThan:
      return CompareLoop(a, b, m, r, ok, [](double x, double y) { return x > y; }), true;
    case BinaryOp::GreaterThanEqual:
      return CompareLoop(a, b, m, r, ok, [](double x, double y) { return x >= y; }), true;
    case BinaryOp::LessThan:
      return CompareLoop(a, b, m, r, ok, [](double x, double y) { return x < y; }), true;
    case BinaryOp::LessThanEqual:
      return CompareLoop(a, b, m, r, ok, [](double x, double y) { return x <= y; }), true;
    default:
      return false;
  }
}

// x op y for two tiles of a Float32 result, each cell stored at once as the
// output holds it (the rounding and checks of Node::Finish, in the same
// pass): the sums and differences of two rasters, the commonest cell-by-cell
// work, then cross the memory once. One operation per cell, so the wider
// clones give the same bits.
template <class F>
[[gnu::always_inline]] inline void FloatPairLoop(const double* __restrict x, const uint8_t* __restrict vx,
                                                 const double* __restrict y, const uint8_t* __restrict vy, size_t n,
                                                 double noData, double* __restrict r, uint8_t* __restrict ok, F f) {
  for (size_t k = 0; k < n; ++k) StoreFloat32((vx[k] != 0) & (vy[k] != 0), f(x[k], y[k]), noData, r[k], ok[k]);
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void PlusToFloat(const double* x, const uint8_t* vx,
                                                                      const double* y, const uint8_t* vy, size_t n,
                                                                      double noData, double* r, uint8_t* ok) {
  FloatPairLoop(x, vx, y, vy, n, noData, r, ok, [](double a, double b) { return a + b; });
}

}  // namespace

[[gnu::target_clones("avx512f", "avx2", "default")]] void MinusToFloat(const double* x, const uint8_t* vx,
                                                                       const double* y, const uint8_t* vy, size_t n,
                                                                       double noData, double* r, uint8_t* ok) {
  FloatPairLoop(x, vx, y, vy, n, noData, r, ok, [](double a, double b) { return a - b; });
}

namespace {

// Whether the operation of two tiles was done and finished in one pass.
bool RunFinishedFloatPair(BinaryOp op, const Cells& a, const Cells& b, size_t m, double noData, double* r,
                          uint8_t* ok) {
  if (!a.perCell || !b.perCell || (op != BinaryOp::Plus && op != BinaryOp::Minus)) return false;
  const auto run = op == BinaryOp::Plus ? &PlusToFloat : &MinusToFloat;
  run(a.values, a.valid, b.values, b.valid, m, noData, r, ok);
  return true;
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void RunBinary(BinaryOp op, const Cells& a, const Cells& b,
                                                                    size_t m, double* r, uint8_t* ok) {
  switch (op) {
    case BinaryOp::Plus:
      return BinaryLoop(a, b, m, r, ok, [](double x, double y, double& v) { return v = x + y, true; });
    case BinaryOp::Minus:
      return BinaryLoop(a, b, m, r, ok, [](double x, double y, double& v) { return v = x - y, true; });
    case BinaryOp::Times:
      return BinaryLoop(a, b, m, r, ok, [](double x, double y, double& v) { return v = x * y, true; });
    case BinaryOp::Divide:
      return BinaryLoop(a, b, m, r, ok, [](double x, double y, double& v) { return v = y != 0 ? x / y : 0.0, y != 0; });
    case BinaryOp::Mask:
      return BinaryLoop(a, b, m, r, ok, [](double x, double, double& v) { return v = x, true; });
    default:  // comparisons: RunFinishedComparison
      return;
  }
}

// A cell-by-cell node that computes its cells a block at a time from its
// operands' cells. An operand that is itself such a node, read by this node
// alone, is not fetched as a tile: its blocks are computed here, into a
// buffer of one block, just before this node's block reads them. A chain of
// conditions and comparisons then crosses the memory once, from its first
// operands' tiles to its result's, and every operation still rounds and
// checks its own cells as its own tile would hold them.
class BlockwiseNode : public Node {
 public:
  using Node::Node;
  // Computes m finished cells from the m cells of each operand.
  virtual void ComputeBlock(const Cells* operands, size_t m, double* r, uint8_t* ok) const = 0;
  // A comparison of one operand with a constant, as `op` with the operand
  // first; false for any other node.
  virtual bool ComparesWithConstant(BinaryOp& op, double& limit, size_t& operand) const {
    (void)op, (void)limit, (void)operand;
    return false;
  }
  // Whether ComputeComparedBlock works: this node's first operand is a
  // condition its blocks can take as the comparison that makes it.
  virtual bool TakesComparedConditions() const { return false; }
  // ComputeBlock with the first operand's cells those of the operand
  // `x op limit` compares, instead of the comparison's.
  virtual void ComputeComparedBlock(const Cells* operands, BinaryOp op, double limit, size_t m, double* r,
                                    uint8_t* ok) const {
    (void)operands, (void)op, (void)limit, (void)m, (void)r, (void)ok;
  }
  bool ComputesBlocks() const override { return true; }
  // (Not where the node computes its cells another way.)
  bool BlocksComputedByConsumer() const override { return true; }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const Node* streamed = StreamedOperand(ctx);
    std::vector<Input> inputs = PrepareInputs(ctx, *this, r0, r1, streamed);
    out.Resize(r0, r1, Grid().cols);
    if (streamed) {
      // The blocks of each piece as it comes.
      streamed->ComputePieces(ctx, r0, r1,
                              [&](int32_t y, int32_t x0, int32_t x1, const double* values, const uint8_t* valid) {
                                const Piece piece{values, valid, out.Index(x0, y)};
                                const size_t end = piece.k0 + static_cast<size_t>(x1 - x0);
                                for (size_t k0 = piece.k0; k0 < end; k0 += kBlockCells) {
                                  const size_t m = std::min(end - k0, kBlockCells);
                                  RunBlock(*this, inputs, piece, k0, m, out.values.data() + k0, out.valid.data() + k0);
                                }
                              });
      return;
    }
    const size_t n = out.values.size();
    for (size_t k0 = 0; k0 < n; k0 += kBlockCells) {
      const size_t m = std::min(n - k0, kBlockCells);
      RunBlock(*this, inputs, Piece{}, k0, m, out.values.data() + k0, out.valid.data() + k0);
    }
  }

 private:
  // An operand of one evaluation: fetched (a tile or scalar), a node whose
  // blocks are computed here from its own inputs into `values` and `valid`,
  // or the node whose pieces of rows this evaluation goes by.
  struct Input {
    Operand fetched;
    const BlockwiseNode* computed = nullptr;
    bool streamed = false;
    // A condition whose comparison is taken by the node that reads it: its
    // blocks are not computed, only those of its compared operand, and it
    // is `compared op limit`.
    bool compared = false;
    size_t comparedOperand = 0;
    BinaryOp op = BinaryOp::LessThanEqual;
    double limit = 0.0;
    std::vector<Input> inputs;
    CellVector<double> values;
    CellVector<uint8_t> valid;
  };
  // The piece of a row the streamed operand handed last: cell k of the
  // window at values[k - k0].
  struct Piece {
    const double* values = nullptr;
    const uint8_t* valid = nullptr;
    size_t k0 = 0;
  };

  // A child whose blocks its consumer computes, read by that one consumer.
  static const BlockwiseNode* ComputedByThisConsumer(const ConsumerCounts& counts, const Node& child) {
    // (The plan's memory follows the same rule: LiveBytes in Evaluate.cpp.)
    const auto* blockwise = dynamic_cast<const BlockwiseNode*>(&child);
    return blockwise && blockwise->BlocksComputedByConsumer() && counts.Consumers(blockwise) == 1 ? blockwise : nullptr;
  }
  // The blockwise nodes whose blocks this node computes, itself included.
  static void ComputedHere(const ConsumerCounts& ctx, const BlockwiseNode& node, std::vector<const Node*>& here) {
    here.push_back(&node);
    for (const NodePtr& child : node.Children())
      if (const auto* blockwise = ComputedByThisConsumer(ctx, *child)) ComputedHere(ctx, *blockwise, here);
  }

  // An operand that hands its rows in pieces (a terrain's position index its
  // focal mean computes) and that only the nodes computed here read: the
  // evaluation then goes piece by piece, each piece's blocks computed while
  // the piece is in the cache, and no tile of the operand is made.
  const Node* StreamedOperand(const ConsumerCounts& ctx) const override {
    std::vector<const Node*> here;
    ComputedHere(ctx, *this, here);
    for (const Node* n : here)
      for (const NodePtr& child : n->Children()) {
        if (child->IsScalar() || ComputedByThisConsumer(ctx, *child) || !child->ComputesPieces(ctx)) continue;
        int32_t reads = 0;
        for (const Node* m : here)
          for (const NodePtr& c : m->Children()) reads += c.get() == child.get();
        if (reads == ctx.Consumers(child.get())) return child.get();
      }
    return nullptr;
  }

  static std::vector<Input> PrepareInputs(EvalContext& ctx, const BlockwiseNode& node, int32_t r0, int32_t r1,
                                          const Node* streamed) {
    std::vector<Input> inputs(node.Children().size());
    for (size_t i = 0; i < inputs.size(); ++i) {
      const NodePtr& child = node.Children()[i];
      Input& in = inputs[i];
      if (child.get() == streamed) {
        in.streamed = true;
      } else if (const auto* blockwise = ComputedByThisConsumer(ctx, *child)) {
        in.computed = blockwise;
        in.compared = i == 0 && node.TakesComparedConditions() &&
                      blockwise->ComparesWithConstant(in.op, in.limit, in.comparedOperand);
        in.inputs = PrepareInputs(ctx, *blockwise, r0, r1, streamed);
        in.values.resize(kBlockCells);
        in.valid.resize(kBlockCells);
      } else {
        in.fetched = Fetch(ctx, child, r0, r1);
      }
    }
    return inputs;
  }

  static void RunBlock(const BlockwiseNode& node, std::vector<Input>& inputs, const Piece& piece, size_t k0, size_t m,
                       double* r, uint8_t* ok) {
    Cells operands[3];
    for (size_t i = 0; i < inputs.size(); ++i) {
      Input& in = inputs[i];
      operands[i] =
          in.compared ? OperandCells(in.inputs[in.comparedOperand], piece, k0, m) : OperandCells(in, piece, k0, m);
    }
    if (!inputs.empty() && inputs[0].compared)
      node.ComputeComparedBlock(operands, inputs[0].op, inputs[0].limit, m, r, ok);
    else
      node.ComputeBlock(operands, m, r, ok);
  }
  // The m cells of one input from cell k0 of the window on.
  static Cells OperandCells(Input& in, const Piece& piece, size_t k0, size_t m) {
    if (in.streamed) return Cells{true, piece.values + (k0 - piece.k0), piece.valid + (k0 - piece.k0), 0.0};
    if (!in.computed) return in.fetched.From(k0);
    RunBlock(*in.computed, in.inputs, piece, k0, m, in.values.data(), in.valid.data());
    return Cells{true, in.values.data(), in.valid.data(), 0.0};
  }
};

class BinaryNode final : public BlockwiseNode {
 public:
  BinaryNode(BinaryOp op, NodePtr a, NodePtr b, int32_t type)
      : BlockwiseNode(GridOf({a, b}), type, NoDataOf(type), 0, {a, b}), op_(op) {}
  const char* Kind() const override { return "Cellwise"; }
  BinaryOp Op() const { return op_; }
  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    // A focal mean taken from its minuend (a terrain's position index)
    // computes the difference in its own finishing pass.
    if (const Node* taker = DifferenceTaker();
        taker && taker->ComputeDifferenceFrom(ctx, Children()[0], NoData(), r0, r1, out))
      return;
    // A slope in degrees compared with a constant places most of its cells
    // without their arc tangent.
    if (const Node* taker = ComparisonTaker(); taker && taker->ComputeComparison(ctx, Comparison(), r0, r1, out))
      return;
    BlockwiseNode::Compute(ctx, r0, r1, out);
  }
  void ComputeBlock(const Cells* operands, size_t m, double* r, uint8_t* ok) const override {
    if (PixelType() == pixel::Float32 && RunFinishedFloatPair(op_, operands[0], operands[1], m, NoData(), r, ok))
      return;
    // (A comparison's type is Int32 with the engine's NoData.)
    if (RunFinishedComparison(op_, operands[0], operands[1], m, r, ok)) return;
    RunBinary(op_, operands[0], operands[1], m, r, ok);
    FinishCells(PixelType(), NoData(), r, ok, m);
  }
  bool BlocksComputedByConsumer() const override {
    return DifferenceTaker() == nullptr && ComparisonTaker() == nullptr;
  }
  bool ComputesPieces(const ConsumerCounts& ctx) const override {
    const Node* taker = DifferenceTaker();
    return taker && ctx.Consumers(taker) == 1;
  }
  void ComputePieces(EvalContext& ctx, int32_t r0, int32_t r1, const PieceSink& piece) const override {
    DifferenceTaker()->ComputeDifferencePieces(ctx, Children()[0], NoData(), r0, r1, piece);
  }
  const Node* DifferenceTaker() const override {
    const bool takes =
        PixelType() == pixel::Float32 && op_ == BinaryOp::Minus && Children()[1]->TakesDifferenceFrom(*Children()[0]);
    return takes ? Children()[1].get() : nullptr;
  }
  bool ComparesWithConstant(BinaryOp& op, double& limit, size_t& operand) const override {
    const NodePtr &a = Children()[0], &b = Children()[1];
    if (!IsComparison() || a->IsScalar() == b->IsScalar()) return false;
    // (with the constant first, "limit < x" is "x > limit", NaN included)
    const bool limitFirst = a->IsScalar();
    operand = limitFirst ? 1 : 0;
    limit = limitFirst ? a->ScalarValue() : b->ScalarValue();
    op = limitFirst ? Mirrored(op_) : op_;
    return true;
  }
  const Node* ComparisonTaker() const override {
    const NodePtr &a = Children()[0], &b = Children()[1];
    if (!IsComparison() || a->IsScalar() == b->IsScalar()) return nullptr;
    const Node& cells = a->IsScalar() ? *b : *a;
    const double limit = a->IsScalar() ? a->ScalarValue() : b->ScalarValue();
    return cells.TakesComparisonWith(limit) ? &cells : nullptr;
  }

 private:
  static BinaryOp Mirrored(BinaryOp op) {
    switch (op) {
      case BinaryOp::LessThan:
        return BinaryOp::GreaterThan;
      case BinaryOp::LessThanEqual:
        return BinaryOp::GreaterThanEqual;
      case BinaryOp::GreaterThan:
        return BinaryOp::LessThan;
      case BinaryOp::GreaterThanEqual:
        return BinaryOp::LessThanEqual;
      default:  // EqualTo, NotEqual
        return op;
    }
  }
  bool IsComparison() const {
    return op_ == BinaryOp::EqualTo || op_ == BinaryOp::NotEqual || op_ == BinaryOp::GreaterThan ||
           op_ == BinaryOp::GreaterThanEqual || op_ == BinaryOp::LessThan || op_ == BinaryOp::LessThanEqual;
  }
  // The comparison as the operand that is not the constant sees it: with
  // the constant first, "limit < x" is "x > limit". (leftLess: the 1 or 0
  // where the left operand is the smaller.)
  LimitComparison Comparison() const {
    const bool limitFirst = Children()[0]->IsScalar();
    LimitComparison c;
    c.limit = limitFirst ? Children()[0]->ScalarValue() : Children()[1]->ScalarValue();
    bool& leftLess = limitFirst ? c.greater : c.less;
    bool& leftGreater = limitFirst ? c.less : c.greater;
    switch (op_) {
      case BinaryOp::EqualTo:
        c.equal = true;
        break;
      case BinaryOp::NotEqual:
        leftLess = leftGreater = true;
        break;
      case BinaryOp::LessThan:
        leftLess = true;
        break;
      case BinaryOp::LessThanEqual:
        leftLess = c.equal = true;
        break;
      case BinaryOp::GreaterThan:
        leftGreater = true;
        break;
      default:  // GreaterThanEqual
        leftGreater = c.equal = true;
        break;
    }
    return c;
  }

  BinaryOp op_;
};

class UnaryNode final : public Node {
 public:
  UnaryNode(UnaryOp op, NodePtr a)
      : Node(a->Grid(), op == UnaryOp::Int ? pixel::Int32 : pixel::Float32,
             op == UnaryOp::Int ? kIntNoData : kFloatNoData, 0, {a}) {}
  const char* Kind() const override { return "Cellwise"; }
  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const Operand a = Fetch(ctx, Children()[0], r0, r1);
    out.Resize(r0, r1, Grid().cols);
    for (size_t k = 0; k < out.values.size(); ++k) {
      out.valid[k] = a.Valid(k);
      out.values[k] = a.Value(k);
    }
    Finish(out);  // rounds to Float32 or truncates to Int32
  }
};

// m cells of Con, each taken from the branch its condition picks (NoData
// where the condition or the branch is), specialised for tile and scalar
// operands. The operands' pointers are copied first: a store through `ok`
// could alias them (it is a byte pointer), and a loop that reloads them
// would not vectorise.
template <bool CondCells, bool TrueCells, bool FalseCells>
[[gnu::always_inline]] inline void SelectCells(const Cells& c, const Cells& t, const Cells& f, size_t m, double noData,
                                               double* __restrict r, uint8_t* __restrict ok) {
  const double* __restrict cv = c.values;
  const uint8_t* __restrict cok = c.valid;
  const double* __restrict tv = t.values;
  const uint8_t* __restrict tok = t.valid;
  const double* __restrict fv = f.values;
  const uint8_t* __restrict fok = f.valid;
  const double cs = c.scalar, ts = t.scalar, fs = f.scalar;
  for (size_t k = 0; k < m; ++k) {
    const bool known = CondCells ? cok[k] != 0 : true;
    const bool takeTrue = (CondCells ? cv[k] : cs) != 0;
    const double whenTrue = TrueCells ? tv[k] : ts;
    const double whenFalse = FalseCells ? fv[k] : fs;
    const bool trueValid = TrueCells ? tok[k] != 0 : true;
    const bool falseValid = FalseCells ? fok[k] != 0 : true;
    // Bitwise, not a choice: a choice of flags compiles to a branch.
    const bool good = known & ((takeTrue & trueValid) | (!takeTrue & falseValid));
    r[k] = good ? (takeTrue ? whenTrue : whenFalse) : noData;
    ok[k] = good;
  }
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void SelectBlock(const Cells& c, const Cells& t, const Cells& f,
                                                                      size_t m, double noData, double* r, uint8_t* ok) {
  switch ((c.perCell ? 4 : 0) | (t.perCell ? 2 : 0) | (f.perCell ? 1 : 0)) {
    case 0:
      return SelectCells<false, false, false>(c, t, f, m, noData, r, ok);
    case 1:
      return SelectCells<false, false, true>(c, t, f, m, noData, r, ok);
    case 2:
      return SelectCells<false, true, false>(c, t, f, m, noData, r, ok);
    case 3:
      return SelectCells<false, true, true>(c, t, f, m, noData, r, ok);
    case 4:
      return SelectCells<true, false, false>(c, t, f, m, noData, r, ok);
    case 5:
      return SelectCells<true, false, true>(c, t, f, m, noData, r, ok);
    case 6:
      return SelectCells<true, true, false>(c, t, f, m, noData, r, ok);
    default:
      return SelectCells<true, true, true>(c, t, f, m, noData, r, ok);
  }
}

// SelectCells with the condition the comparison `x Op limit` of cells x
// that are there (valid where x is, 1 where it holds): the same cells, in
// one pass without the comparison's own.
template <BinaryOp Op, bool TrueCells, bool FalseCells>
[[gnu::always_inline]] inline void SelectComparedCells(const Cells& x, double limit, const Cells& t, const Cells& f,
                                                       size_t m, double noData, double* __restrict r,
                                                       uint8_t* __restrict ok) {
  const double* __restrict xv = x.values;
  const uint8_t* __restrict xok = x.valid;
  const double* __restrict tv = t.values;
  const uint8_t* __restrict tok = t.valid;
  const double* __restrict fv = f.values;
  const uint8_t* __restrict fok = f.valid;
  const double ts = t.scalar, fs = f.scalar;
  for (size_t k = 0; k < m; ++k) {
    const bool known = xok[k] != 0;
    const double v = xv[k];
    bool takeTrue = false;
    if constexpr (Op == BinaryOp::EqualTo) takeTrue = v == limit;
    if constexpr (Op == BinaryOp::NotEqual) takeTrue = v != limit;
    if constexpr (Op == BinaryOp::GreaterThan) takeTrue = v > limit;
    if constexpr (Op == BinaryOp::GreaterThanEqual) takeTrue = v >= limit;
    if constexpr (Op == BinaryOp::LessThan) takeTrue = v < limit;
    if constexpr (Op == BinaryOp::LessThanEqual) takeTrue = v <= limit;
    const double whenTrue = TrueCells ? tv[k] : ts;
    const double whenFalse = FalseCells ? fv[k] : fs;
    const bool trueValid = TrueCells ? tok[k] != 0 : true;
    const bool falseValid = FalseCells ? fok[k] != 0 : true;
    const bool good = known & ((takeTrue & trueValid) | (!takeTrue & falseValid));
    r[k] = good ? (takeTrue ? whenTrue : whenFalse) : noData;
    ok[k] = good;
  }
}

template <BinaryOp Op>
[[gnu::always_inline]] inline void SelectComparedBy(const Cells& x, double limit, const Cells& t, const Cells& f,
                                                    size_t m, double noData, double* r, uint8_t* ok) {
  switch ((t.perCell ? 2 : 0) | (f.perCell ? 1 : 0)) {
    case 0:
      return SelectComparedCells<Op, false, false>(x, limit, t, f, m, noData, r, ok);
    case 1:
      return SelectComparedCells<Op, false, true>(x, limit, t, f, m, noData, r, ok);
    case 2:
      return SelectComparedCells<Op, true, false>(x, limit, t, f, m, noData, r, ok);
    default:
      return SelectComparedCells<Op, true, true>(x, limit, t, f, m, noData, r, ok);
  }
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void SelectComparedBlock(BinaryOp op, const Cells& x, double limit,
                                                                              const Cells& t, const Cells& f, size_t m,
                                                                              double noData, double* r, uint8_t* ok) {
  switch (op) {
    case BinaryOp::EqualTo:
      return SelectComparedBy<BinaryOp::EqualTo>(x, limit, t, f, m, noData, r, ok);
    case BinaryOp::NotEqual:
      return SelectComparedBy<BinaryOp::NotEqual>(x, limit, t, f, m, noData, r, ok);
    case BinaryOp::GreaterThan:
      return SelectComparedBy<BinaryOp::GreaterThan>(x, limit, t, f, m, noData, r, ok);
    case BinaryOp::GreaterThanEqual:
      return SelectComparedBy<BinaryOp::GreaterThanEqual>(x, limit, t, f, m, noData, r, ok);
    case BinaryOp::LessThan:
      return SelectComparedBy<BinaryOp::LessThan>(x, limit, t, f, m, noData, r, ok);
    default:
      return SelectComparedBy<BinaryOp::LessThanEqual>(x, limit, t, f, m, noData, r, ok);
  }
}

// Whether every valid cell of n is already what finishing it as a result
// of `type` and `noData` leaves: a constant that finishing keeps, or a
// cell-by-cell node of that very type and NoData, which finished its own
// cells.
bool FinishedAs(const Node& n, int32_t type, double noData) {
  if (n.IsScalar()) {
    double v = n.ScalarValue();
    uint8_t ok = 1;
    FinishCells(type, noData, &v, &ok, 1);
    return ok && std::bit_cast<uint64_t>(v) == std::bit_cast<uint64_t>(n.ScalarValue());
  }
  return dynamic_cast<const BlockwiseNode*>(&n) && n.PixelType() == type && n.NoData() == noData;
}

class ConNode final : public BlockwiseNode {
 public:
  ConNode(NodePtr c, NodePtr t, NodePtr f, int32_t type)
      : BlockwiseNode(GridOf({c, t, f}), type, NoDataOf(type), 0, {c, t, f}),
        branchesFinished_(FinishedAs(*Children()[1], type, NoData()) && FinishedAs(*Children()[2], type, NoData())) {}
  const char* Kind() const override { return "Cellwise"; }
  void ComputeBlock(const Cells* operands, size_t m, double* r, uint8_t* ok) const override {
    const Cells &c = operands[0], &t = operands[1], &f = operands[2];
    SelectBlock(c, t, f, m, NoData(), r, ok);
    // A choice between cells finished as this node's would be finished again
    // to the same bits: a chain of conditions over class numbers.
    if (!branchesFinished_) FinishCells(PixelType(), NoData(), r, ok, m);
  }
  // A condition that compares cells with a constant is taken from those
  // cells as its comparison would give it: a chain of classes over a TPI
  // then makes no block of ones and zeros between each test and its choice.
  bool TakesComparedConditions() const override { return true; }
  void ComputeComparedBlock(const Cells* operands, BinaryOp op, double limit, size_t m, double* r,
                            uint8_t* ok) const override {
    SelectComparedBlock(op, operands[0], limit, operands[1], operands[2], m, NoData(), r, ok);
    if (!branchesFinished_) FinishCells(PixelType(), NoData(), r, ok, m);
  }

 private:
  bool branchesFinished_;
};

}  // namespace

NodePtr MakeScalar(double value, bool integer, GridSpec grid) {
  if (integer) {
    value = std::trunc(value);
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
      throw Error(err::Overflow, "RasterEngine", "The constant does not fit a 32-bit integer");
    return std::make_shared<ScalarNode>(value, pixel::Int32, std::move(grid));
  }
  if (!std::isfinite(value) || std::fabs(value) > 3.4028234663852886e+38)
    throw Error(err::Overflow, "RasterEngine", "The constant does not fit a 32-bit float");
  return std::make_shared<ScalarNode>(static_cast<float>(value), pixel::Float32, std::move(grid));
}

NodePtr MakeBinary(BinaryOp op, NodePtr a, NodePtr b) {
  CheckOperands({a, b});
  const int32_t type = BinaryType(op, a, b);
  if (a->IsScalar() && b->IsScalar()) {
    double r = 0;
    if (ApplyBinary(op, a->ScalarValue(), b->ScalarValue(), r) && RoundToType(type, r)) {
      const GridSpec& g = a->Grid().Empty() ? b->Grid() : a->Grid();
      return std::make_shared<ScalarNode>(r, type, g);
    }
  }
  return std::make_shared<BinaryNode>(op, std::move(a), std::move(b), type);
}

bool ArithmeticParts(const NodePtr& node, BinaryOp& op, NodePtr& a, NodePtr& b) {
  const auto* binary = dynamic_cast<const BinaryNode*>(node.get());
  if (!binary) return false;
  const BinaryOp o = binary->Op();
  if (o != BinaryOp::Plus && o != BinaryOp::Minus && o != BinaryOp::Times && o != BinaryOp::Divide) return false;
  op = o;
  a = binary->Children()[0];
  b = binary->Children()[1];
  return true;
}

NodePtr MakeUnary(UnaryOp op, NodePtr a) {
  CheckOperands({a});
  if (a->IsScalar()) {
    double r = a->ScalarValue();
    const int32_t type = op == UnaryOp::Int ? pixel::Int32 : pixel::Float32;
    if (RoundToType(type, r)) return std::make_shared<ScalarNode>(r, type, a->Grid());
  }
  return std::make_shared<UnaryNode>(op, std::move(a));
}

NodePtr MakeCon(NodePtr cond, NodePtr whenTrue, NodePtr whenFalse) {
  CheckOperands({cond, whenTrue, whenFalse});
  const int32_t type =
      IsIntegerType(whenTrue->PixelType()) && IsIntegerType(whenFalse->PixelType()) ? pixel::Int32 : pixel::Float32;
  return std::make_shared<ConNode>(std::move(cond), std::move(whenTrue), std::move(whenFalse), type);
}

}  // namespace host::engine
