#include "platform/host/engine/Slope.h"

#include <algorithm>
#include <cmath>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

class SlopeNode final : public Node {
 public:
  SlopeNode(NodePtr input, SlopeMeasure measure, double zFactor)
      : Node(input->Grid(), pixel::Float32, kFloatNoData, 1, {input}), measure_(measure), zFactor_(zFactor) {}
  const char* Kind() const override { return "Slope"; }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const GridSpec& g = Grid();
    const int32_t cols = g.cols;
    const int32_t ia = std::max(0, r0 - 1), ib = std::min(g.rows, r1 + 1);
    TilePtr in = ctx.Rows(Children()[0], ia, ib);
    out.Resize(r0, r1, cols);
    const double kx = 1.0 / (8.0 * g.cx), ky = 1.0 / (8.0 * g.cy);
    for (int32_t y = r0; y < r1; ++y) {
      for (int32_t x = 0; x < cols; ++x) {
        const size_t k = out.Index(x, y);
        const size_t ck = in->Index(x, y);
        if (!in->valid[ck]) {
          out.valid[k] = 0;
          continue;
        }
        const double e = in->values[ck];
        auto z = [&](int32_t dx, int32_t dy) {
          const int32_t xx = x + dx, yy = y + dy;
          if (xx < 0 || xx >= cols || yy < ia || yy >= ib) return e;
          const size_t q = in->Index(xx, yy);
          return in->valid[q] ? in->values[q] : e;
        };
        const double a = z(-1, -1), b = z(0, -1), c = z(1, -1);
        const double d = z(-1, 0), f = z(1, 0);
        const double gg = z(-1, 1), h = z(0, 1), i = z(1, 1);
        const double dzdx = ((c + 2 * f + i) - (a + 2 * d + gg)) * kx;
        const double dzdy = ((gg + 2 * h + i) - (a + 2 * b + c)) * ky;
        const double rise = zFactor_ * std::sqrt(dzdx * dzdx + dzdy * dzdy);
        out.values[k] = measure_ == SlopeMeasure::Degrees ? std::atan(rise) * 180.0 / M_PI : 100.0 * rise;
        out.valid[k] = 1;
      }
    }
    Finish(out);
  }

 private:
  SlopeMeasure measure_;
  double zFactor_;
};

}  // namespace

NodePtr MakeSlope(NodePtr input, SlopeMeasure measure, double zFactor) {
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  if (measure != SlopeMeasure::Degrees && measure != SlopeMeasure::PercentRise)
    throw Error(err::InvalidArgument, "RasterEngine", "Unknown slope measurement");
  if (!std::isfinite(zFactor)) throw Error(err::InvalidArgument, "RasterEngine", "The z factor is not a number");
  return std::make_shared<SlopeNode>(std::move(input), measure, zFactor);
}

}  // namespace host::engine
