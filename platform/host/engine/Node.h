#pragma once
// The raster analysis graph: immutable nodes on a grid, evaluated by whole
// row windows into tiles of doubles plus a validity byte per cell.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/engine/CellMemory.h"

namespace host::engine {

// A north-up grid: cell (col, row) spans [XMin + col*cx, XMin + (col+1)*cx)
// horizontally and has its top edge at YMax - row*cy. SR is WKT (empty when
// unknown). A grid with cols == 0 is "no grid" (a constant on its own).
struct GridSpec {
  double XMin = 0.0;
  double YMax = 0.0;
  double cx = 1.0;
  double cy = 1.0;
  int32_t cols = 0;
  int32_t rows = 0;
  std::string SR;

  double XMax() const { return XMin + cols * cx; }
  double YMin() const { return YMax - rows * cy; }
  bool Empty() const { return cols <= 0 || rows <= 0; }
  int64_t CellCount() const { return static_cast<int64_t>(cols) * rows; }
  // Same origin, cell size and dimensions (exact comparison); SR not compared.
  bool SameCells(const GridSpec& other) const;
};

// Pixel type codes shared with the host's pixel blocks.
namespace pixel {
inline constexpr int32_t Byte = 3;
inline constexpr int32_t UInt16 = 5;
inline constexpr int32_t Int16 = 6;
inline constexpr int32_t UInt32 = 7;
inline constexpr int32_t Int32 = 8;
inline constexpr int32_t Float32 = 9;
inline constexpr int32_t Float64 = 10;
}  // namespace pixel

bool IsIntegerType(int32_t pixelType);

// Default NoData of engine results.
inline constexpr double kFloatNoData = -3.4028234663852886e+38;
inline constexpr double kIntNoData = -2147483648.0;

// Rounds v to the pixel type (float32 rounding, or truncation toward zero for
// integer types). Returns false when v is not finite or does not fit the type.
bool RoundToType(int32_t pixelType, double& v);
// The values an integer pixel type holds, [lo, hi] (Int32's for any type
// that is not one of the others).
struct IntegerRange {
  double lo = 0;
  double hi = 0;
};
IntegerRange IntegerRangeOf(int32_t pixelType);

// Finishes n cells as a result of the pixel type and NoData holds them: each
// valid value rounded as RoundToType rounds it; a value it refuses or one
// equal to NoData becomes invalid; every invalid cell gets NoData. One loop
// per kind of type, without a branch per cell.
void FinishCells(int32_t pixelType, double noData, double* values, uint8_t* valid, size_t n);

// A cell as a Float32 result holds it: `value` rounded to a float, or
// `noData` where the cell is not valid or its float is NaN, beyond the
// float range or NoData itself. Branch-free and inline, so the loops that
// finish cells with it vectorise.
[[gnu::always_inline]] inline void StoreFloat32(bool valid, double value, double noData, double& v, uint8_t& ok) {
  constexpr double kLimit = 3.4028234663852886e+38;
  const double r = static_cast<float>(value);
  const bool good = valid & (r >= -kLimit) & (r <= kLimit) & (r != noData);
  v = good ? r : noData;
  ok = good;
}

// Cell buffers that grow without initialising the new cells: every node
// writes each cell of its output tile, so filling megabytes with zeros first
// would only be a second pass over them. A large one is mapped on its own
// (CellMemory.h); under AddressSanitizer every buffer comes from the heap,
// where overruns are caught.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  T* allocate(size_t n) {
#ifndef __SANITIZE_ADDRESS__
    if (n >= kMappedCellBytes / sizeof(T)) return static_cast<T*>(MapCells(n * sizeof(T)));
#endif
    return std::allocator<T>::allocate(n);
  }
  void deallocate(T* p, size_t n) noexcept {
#ifndef __SANITIZE_ADDRESS__
    if (n >= kMappedCellBytes / sizeof(T)) return UnmapCells(p, n * sizeof(T));
#endif
    std::allocator<T>::deallocate(p, n);
  }
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using CellVector = std::vector<T, UninitialisedAllocator<T>>;

// Rows [r0, r1) of a node's grid, row-major, cols cells per row. An invalid
// cell (valid == 0) holds the node's NoData value.
struct Tile {
  int32_t r0 = 0;
  int32_t r1 = 0;
  int32_t cols = 0;
  CellVector<double> values;
  CellVector<uint8_t> valid;

  int32_t Rows() const { return r1 - r0; }
  void Resize(int32_t firstRow, int32_t endRow, int32_t columns);
  // Index of the cell at absolute row `row` (r0 <= row < r1).
  size_t Index(int32_t col, int32_t row) const { return static_cast<size_t>(row - r0) * cols + col; }
};
using TilePtr = std::shared_ptr<const Tile>;

class EvalContext;
class Node;
using NodePtr = std::shared_ptr<const Node>;

// How many nodes read each node's tiles in an evaluation (0 when not known):
// what an evaluation and its memory plan decide by alike.
class ConsumerCounts {
 public:
  virtual int32_t Consumers(const Node* node) const = 0;

 protected:
  ~ConsumerCounts() = default;
};

class Node {
 public:
  Node(GridSpec grid, int32_t pixelType, double noData, int32_t halo, std::vector<NodePtr> children);
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const GridSpec& Grid() const { return grid_; }
  int32_t PixelType() const { return pixelType_; }
  double NoData() const { return noData_; }
  // Rows of each child needed above and below an output window.
  int32_t Halo() const { return halo_; }
  const std::vector<NodePtr>& Children() const { return children_; }

  // "Source", "Scalar", "Cellwise", "Resample", "Focal", "Slope", "Materialised" ...
  virtual const char* Kind() const = 0;
  // A constant: no tiles, every cell valid with ScalarValue().
  virtual bool IsScalar() const { return false; }
  virtual double ScalarValue() const { return 0.0; }

  // Computes rows [r0, r1) (0 <= r0 < r1 <= rows) into out, already in the
  // node's pixel type. Children's rows come from ctx.Rows(), whose tile may
  // hold more rows than asked for (a child several consumers read): a node
  // finds its rows there through Tile::Index().
  virtual void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const = 0;

  // Whether ComputeWindow works: the cells of a few columns cost only those
  // cells (a file's block rows are decoded once for all workers), so a
  // consumer that works in strips of columns can read its input strip by
  // strip instead of holding whole rows with their halos.
  virtual bool ComputesWindows() const { return false; }
  // Computes rows [r0, r1) of columns [c0, c1) into out, a tile of c1 - c0
  // columns (cell (c, r) at out.Index(c - c0, r)), exactly as Compute gives
  // those cells. Only for a node that ComputesWindows().
  virtual void ComputeWindow(EvalContext& ctx, int32_t r0, int32_t r1, int32_t c0, int32_t c1, Tile& out) const;
  // Whether this node reads child `index` by ComputeWindow, never through
  // EvalContext::Rows: that child's tile is not held while it computes.
  virtual bool ReadsWindowsOf(size_t index) const {
    (void)index;
    return false;
  }

  // Bytes of working memory one evaluation of a `rows` high window needs
  // beyond the output tile (focal prefix rows); used to size the pool.
  virtual int64_t ScratchBytes(int32_t rows) const;
  // Memory held once for all workers while `rowsInFlight` consecutive rows
  // of the evaluation are being computed (a file's decoded block rows), under
  // a key: nodes with the same key share it (two sources of one file).
  struct SharedMemory {
    std::string key;
    int64_t bytes = 0;
  };
  virtual SharedMemory SharedBytes(int32_t rowsInFlight) const;
  // The raster file this node reads itself (empty for most nodes).
  virtual std::string FileRead() const { return {}; }
  // Whether `other` gives exactly this node's cells (the node itself; a
  // source of the same band of the same file read the same way).
  virtual bool SameCellsAs(const Node& other) const { return this == &other; }
  // Computes rows [r0, r1) of minuend - this node into out, each cell as a
  // Float32 result of NoData `noData` holds it, in this node's own pass
  // (without a tile of its own or of the minuend); false, leaving out as it
  // was, where this node cannot.
  virtual bool ComputeDifferenceFrom(EvalContext& ctx, const NodePtr& minuend, double noData, int32_t r0, int32_t r1,
                                     Tile& out) const {
    (void)ctx, (void)minuend, (void)noData, (void)r0, (void)r1, (void)out;
    return false;
  }
  // Whether ComputeDifferenceFrom(minuend) gives the difference when this
  // node has no other consumer.
  virtual bool TakesDifferenceFrom(const Node& minuend) const {
    (void)minuend;
    return false;
  }
  // A comparison of a node's cells with a constant, told by what it gives:
  // its 1 or 0 where a cell is less than, equal to or greater than `limit`.
  struct LimitComparison {
    double limit = 0.0;
    bool less = false, equal = false, greater = false;
  };
  // Computes rows [r0, r1) of `comparison` of this node's cells into out,
  // each cell as the comparison's Int32 result holds it (its 1 or 0 where
  // this node's cell is valid, the engine's integer NoData where not), in
  // this node's own pass (without a tile of its own); false, leaving out as
  // it was, where this node cannot or has another consumer.
  virtual bool ComputeComparison(EvalContext& ctx, const LimitComparison& comparison, int32_t r0, int32_t r1,
                                 Tile& out) const {
    (void)ctx, (void)comparison, (void)r0, (void)r1, (void)out;
    return false;
  }
  // Whether ComputeComparison gives a comparison with `limit` when this node
  // has no other consumer.
  virtual bool TakesComparisonWith(double limit) const {
    (void)limit;
    return false;
  }
  // A piece of one row of a node's cells: row y, columns [x0, x1), cell x at
  // values[x - x0] and valid[x - x0].
  using PieceSink = std::function<void(int32_t y, int32_t x0, int32_t x1, const double* values, const uint8_t* valid)>;
  // Whether ComputePieces works in an evaluation of these consumers.
  virtual bool ComputesPieces(const ConsumerCounts& counts) const {
    (void)counts;
    return false;
  }
  // Computes rows [r0, r1) as Compute does, but hands them to `piece` a
  // piece of a row at a time, each as soon as it is finished, in an order
  // of its own, instead of into a tile: a consumer that reads each cell once
  // where it lies then finds it in the cache, and no tile of the node is
  // made. Only where ComputesPieces(ctx) for this evaluation's ctx.
  virtual void ComputePieces(EvalContext& ctx, int32_t r0, int32_t r1, const PieceSink& piece) const;
  // ComputeDifferenceFrom handing its rows to `piece` as ComputePieces does.
  virtual void ComputeDifferencePieces(EvalContext& ctx, const NodePtr& minuend, double noData, int32_t r0, int32_t r1,
                                       const PieceSink& piece) const;
  // The operand whose pieces (see ComputePieces) this node's evaluation goes
  // by, without a tile of it: none for most nodes.
  virtual const Node* StreamedOperand(const ConsumerCounts& counts) const {
    (void)counts;
    return nullptr;
  }
  // Whether this node computes its cells a block at a time, and computes
  // itself the blocks of each operand whose blocks its consumer may compute
  // (a cell-by-cell operation or condition).
  virtual bool ComputesBlocks() const { return false; }
  // Whether a consumer that ComputesBlocks() computes this node's blocks
  // itself when it is the node's only consumer: no tile of the node is then
  // made, and its operands are read by that consumer.
  virtual bool BlocksComputedByConsumer() const { return false; }
  // The child that computes this node's rows (another child less it) in its
  // own pass when it has no other consumer: the children's tiles are then
  // not made. None for most nodes.
  virtual const Node* DifferenceTaker() const { return nullptr; }
  // The operand that computes this node's rows (a comparison of it with a
  // constant) in its own pass when it has no other consumer: its tile is
  // then not made. None for most nodes.
  virtual const Node* ComparisonTaker() const { return nullptr; }

 protected:
  // Rounds every valid value to the pixel type; non-finite, out-of-range and
  // NoData-equal results become invalid; invalid cells get the NoData value.
  void Finish(Tile& out) const;

 private:
  GridSpec grid_;
  int32_t pixelType_;
  double noData_;
  int32_t halo_;
  std::vector<NodePtr> children_;
};

}  // namespace host::engine
