/*
 * Moves cells between grids through one column map and one row map, both filled in the
 * constructor. Compute fetches the span of input rows its strip maps to in one request, then
 * copies value and validity cell by cell. An index of -1 in either map makes the cell NoData.
 */
#include "platform/host/engine/Resample.h"

#include <algorithm>
#include <cmath>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

class ResampleNode final : public Node {
 public:
  ResampleNode(NodePtr input, GridSpec target)
      : Node(WithSR(target, input->Grid().SR), input->PixelType(), input->NoData(), 0, {input}) {
    const GridSpec& s = input->Grid();
    const GridSpec& t = Grid();
    colMap_.resize(t.cols);
    for (int32_t x = 0; x < t.cols; ++x) {
      const double cx = t.XMin + (x + 0.5) * t.cx;
      // With both XMin at 0, s.cx 10, s.cols 3 and t.cx 4, column 2 has its centre at 10 and maps
      // to 1; column 7 has its centre at 30 and maps to -1.
      colMap_[x] = Index(std::floor((cx - s.XMin) / s.cx), s.cols);
    }
    rowMap_.resize(t.rows);
    for (int32_t y = 0; y < t.rows; ++y) {
      const double cy = t.YMax - (y + 0.5) * t.cy;
      rowMap_[y] = Index(std::floor((s.YMax - cy) / s.cy), s.rows);
    }
  }
  const char* Kind() const override { return "Resample"; }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    out.Resize(r0, r1, Grid().cols);
    // If no row of the strip meets the input, hi stays -1 and nothing is read; in is then null,
    // but every sy is negative, so it is not dereferenced.
    int32_t lo = INT32_MAX, hi = -1;
    for (int32_t y = r0; y < r1; ++y)
      if (rowMap_[y] >= 0) lo = std::min(lo, rowMap_[y]), hi = std::max(hi, rowMap_[y]);
    TilePtr in = hi >= 0 ? ctx.Rows(Children()[0], lo, hi + 1) : nullptr;
    const double nd = NoData();
    for (int32_t y = r0; y < r1; ++y) {
      const int32_t sy = rowMap_[y];
      for (int32_t x = 0; x < Grid().cols; ++x) {
        const size_t k = out.Index(x, y);
        const int32_t sx = colMap_[x];
        if (sy < 0 || sx < 0) {
          out.valid[k] = 0, out.values[k] = nd;
          continue;
        }
        const size_t q = in->Index(sx, sy);
        out.valid[k] = in->valid[q];
        out.values[k] = in->values[q];
      }
    }
  }

 private:
  static GridSpec WithSR(GridSpec g, const std::string& sr) {
    if (g.SR.empty()) g.SR = sr;
    return g;
  }
  // The range is tested on the double, before the cast, so NaN and values too large for int32_t
  // also give -1.
  static int32_t Index(double v, int32_t n) { return v >= 0 && v < n ? static_cast<int32_t>(v) : -1; }
  std::vector<int32_t> colMap_, rowMap_;
};

}  // namespace

NodePtr MakeResample(NodePtr input, const GridSpec& target) {
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  if (input->IsScalar() || input->Grid().SameCells(target)) return input;
  if (target.Empty()) throw Error(err::EngineInvalid, "RasterEngine", "The target grid has no cells");
  return std::make_shared<ResampleNode>(std::move(input), target);
}

}  // namespace host::engine
