#include "platform/host/engine/FeatureMask.h"

#include <gdal.h>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/FeatureBurn.h"

namespace host::engine {
namespace {

std::vector<BurnFeature> AsBurnFeatures(std::vector<std::string> polygons) {
  std::vector<BurnFeature> features(polygons.size());
  for (size_t k = 0; k < polygons.size(); ++k) {
    features[k].oid = static_cast<int64_t>(k);
    features[k].wkb = std::move(polygons[k]);
    features[k].value = 1.0;
  }
  return features;
}

class FeatureMaskNode final : public Node {
 public:
  FeatureMaskNode(NodePtr input, std::vector<std::string> polygons)
      : Node(input->Grid(), input->PixelType(), input->NoData(), 0, {input}),
        burner_(AsBurnFeatures(std::move(polygons))) {}
  const char* Kind() const override { return "FeatureMask"; }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const GridSpec& g = Grid();
    out.Resize(r0, r1, g.cols);
    CellVector<double> inside;
    std::vector<double> cover;
    burner_.Burn(g, r0, r1, inside, cover);
    const TilePtr in = ctx.Rows(Children()[0], r0, r1);
    for (size_t k = 0; k < cover.size(); ++k) {
      out.values[k] = in->values[k];
      out.valid[k] = in->valid[k] && cover[k] != 0.0;
    }
    Finish(out);
  }
  // The burnt tile: two bands of doubles and their two read-back copies.
  int64_t ScratchBytes(int32_t rows) const override { return 32LL * rows * Grid().cols; }

 private:
  FeatureBurner burner_;
};

}  // namespace

NodePtr MakeFeatureMask(NodePtr input, std::vector<std::string> polygons) {
  GDALAllRegister();
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  if (input->Grid().Empty()) throw Error(err::EngineInvalid, "RasterEngine", "A constant raster has no extent");
  return std::make_shared<FeatureMaskNode>(std::move(input), std::move(polygons));
}

}  // namespace host::engine
