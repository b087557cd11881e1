/*
 * Turns computed cells into what a pixel type can hold, and gives the graph's nodes their default
 * behaviour. A node sizes its output with Tile::Resize, writes the values and validity bytes, then
 * calls Finish, which hands both buffers to FinishCells. That picks a loop by pixel type, and the
 * loop rewrites the cells in place. The optional ways of computing throw here, so a caller must
 * ask the matching query, such as ComputesWindows, first.
 */
#include "platform/host/engine/Node.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/host/Error.h"
#include "platform/host/engine/NoTrappingMath.h"

namespace host::engine {

bool GridSpec::SameCells(const GridSpec& o) const {
  return XMin == o.XMin && YMax == o.YMax && cx == o.cx && cy == o.cy && cols == o.cols && rows == o.rows;
}

// Any code other than the two float ones counts as an integer type, just as IntegerRangeOf gives
// an unlisted code the Int32 range.
bool IsIntegerType(int32_t t) { return t != pixel::Float32 && t != pixel::Float64; }

bool RoundToType(int32_t t, double& v) {
  // Must come first: the Float64 case tests nothing more, and a NaN would pass the Float32 limit
  // because its comparison is false.
  if (!std::isfinite(v)) return false;
  switch (t) {
    case pixel::Float64:
      return true;
    case pixel::Float32:
      if (std::fabs(v) > 3.4028234663852886e+38) return false;
      v = static_cast<float>(v);
      return true;
    default: {
      const IntegerRange range = IntegerRangeOf(t);
      // Truncating before the range test lets fractions past the ends fit: for Byte, 255.9 becomes
      // 255 and -0.5 becomes zero, while 256 is refused. v stays truncated even when the result is
      // false.
      v = std::trunc(v);
      return v >= range.lo && v <= range.hi;
    }
  }
}

IntegerRange IntegerRangeOf(int32_t t) {
  switch (t) {
    case pixel::Byte:
      return {0, 255};
    case pixel::UInt16:
      return {0, 65535};
    case pixel::Int16:
      return {-32768, 32767};
    case pixel::UInt32:
      return {0, 4294967295.0};
    default:
      return {-2147483648.0, 2147483647.0};
  }
}

void Tile::Resize(int32_t firstRow, int32_t endRow, int32_t columns) {
  r0 = firstRow;
  r1 = endRow;
  cols = columns;
  // The row count is widened before multiplying, so 50000 rows of 50000 columns give 2500000000
  // rather than overflowing 32 bits. endRow must not be below firstRow, or the count wraps to a
  // huge size.
  const size_t n = static_cast<size_t>(endRow - firstRow) * columns;
  // New cells are left uninitialised and a reused tile keeps old ones, so the caller must write
  // every value and validity byte before Finish reads them.
  values.resize(n);
  valid.resize(n);
}

Node::Node(GridSpec grid, int32_t pixelType, double noData, int32_t halo, std::vector<NodePtr> children)
    : grid_(std::move(grid)), pixelType_(pixelType), noData_(noData), halo_(halo), children_(std::move(children)) {}

int64_t Node::ScratchBytes(int32_t) const { return 0; }

void Node::ComputeWindow(EvalContext&, int32_t, int32_t, int32_t, int32_t, Tile&) const {
  throw Error(err::EngineInvalid, "RasterEngine", std::string(Kind()) + " cannot compute column windows");
}

void Node::ComputePieces(EvalContext&, int32_t, int32_t, const PieceSink&) const {
  throw Error(err::EngineInvalid, "RasterEngine", std::string(Kind()) + " cannot compute pieces of rows");
}

void Node::ComputeDifferencePieces(EvalContext&, const NodePtr&, double, int32_t, int32_t, const PieceSink&) const {
  throw Error(err::EngineInvalid, "RasterEngine", std::string(Kind()) + " cannot compute pieces of a difference");
}

Node::SharedMemory Node::SharedBytes(int32_t) const { return {}; }

namespace {

// The loops that finish cells of each kind of pixel type: branch-free, so
// that each vectorises, and cloned for the wider instruction sets, whose
// truncation and float rounding are the same exact operations. Each gives
// what RoundToType and the NoData rule give cell by cell: a NaN fails every
// comparison and an infinity every range, so no test of finiteness is needed
// besides the range.
[[gnu::target_clones("avx512f", "avx2", "default")]] void FinishFloat32Cells(double* __restrict v,
                                                                             uint8_t* __restrict ok, size_t n,
                                                                             double noData) {
  // The value and flag are passed by value, so writing the results over the same cell is sound.
  for (size_t k = 0; k < n; ++k) StoreFloat32(ok[k] != 0, v[k], noData, v[k], ok[k]);
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void FinishFloat64Cells(double* __restrict v,
                                                                             uint8_t* __restrict ok, size_t n,
                                                                             double noData) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  for (size_t k = 0; k < n; ++k) {
    const double r = v[k];
    const bool good = (ok[k] != 0) & (std::fabs(r) <= kLargest) & (r != noData);
    v[k] = good ? r : noData;
    ok[k] = good;
  }
}

// (Truncation vectorises only without the exception flags.)
[[gnu::target_clones("avx512f", "avx2", "default")]] QUARNEL_NO_TRAPPING_MATH void FinishIntegerCells(
    double* __restrict v, uint8_t* __restrict ok, size_t n, double lo, double hi, double noData) {
  for (size_t k = 0; k < n; ++k) {
    const double r = std::trunc(v[k]);
    // NoData is compared after truncation: with NoData 0, a valid 0.7 becomes 0 and so turns
    // invalid.
    const bool good = (ok[k] != 0) & (r >= lo) & (r <= hi) & (r != noData);
    v[k] = good ? r : noData;
    ok[k] = good;
  }
}

}  // namespace

void FinishCells(int32_t pixelType, double noData, double* values, uint8_t* valid, size_t n) {
  switch (pixelType) {
    case pixel::Float32:
      return FinishFloat32Cells(values, valid, n, noData);
    case pixel::Float64:
      return FinishFloat64Cells(values, valid, n, noData);
    default: {
      const IntegerRange range = IntegerRangeOf(pixelType);
      return FinishIntegerCells(values, valid, n, range.lo, range.hi, noData);
    }
  }
}

void Node::Finish(Tile& out) const {
  // The length comes from values alone; valid must match it, as Resize ensures.
  FinishCells(pixelType_, noData_, out.values.data(), out.valid.data(), out.values.size());
}

}  // namespace host::engine
