/*
 * Burns features into a raster one strip of rows at a time. MakeRasterize settles the pixel type
 * and wraps the features in a node without inputs. Its Compute has the burner fill the values and
 * a separate coverage band, then derives validity from that band.
 */
#include "platform/host/engine/Rasterize.h"

#include <gdal.h>

#include <algorithm>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

class RasterizeNode final : public Node {
 public:
  RasterizeNode(GridSpec grid, std::vector<BurnFeature> features, int32_t type)
      : Node(std::move(grid), type, type == pixel::Int32 ? kIntNoData : kFloatNoData, 0, {}),
        burner_(std::move(features)) {}
  const char* Kind() const override { return "Rasterize"; }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const GridSpec& g = Grid();
    out.Resize(r0, r1, g.cols);
    std::vector<double> cover;
    // Many features over one strip take long: a Stop is heard between them.
    burner_.Burn(g, r0, r1, out.values, cover, [&ctx] { return ctx.Stopped(); });
    // A cell counts as burnt only where its coverage reads exactly 1.0.
    for (size_t k = 0; k < cover.size(); ++k) out.valid[k] = cover[k] == 1.0;
    Finish(out);
  }
  // The burnt tile: two bands of doubles and the coverage read back.
  int64_t ScratchBytes(int32_t rows) const override { return 24LL * rows * Grid().cols; }

 private:
  FeatureBurner burner_;
};

}  // namespace

NodePtr MakeRasterize(GridSpec grid, std::vector<BurnFeature> features, int32_t pixelType) {
  GDALAllRegister();
  if (grid.Empty()) throw Error(err::EngineInvalid, "RasterEngine", "The output grid has no cells");
  // Any type other than Int32 becomes Float32, which keeps the NoData chosen in the constructor in
  // step with the type.
  return std::make_shared<RasterizeNode>(std::move(grid), std::move(features),
                                         pixelType == pixel::Int32 ? pixel::Int32 : pixel::Float32);
}

}  // namespace host::engine
