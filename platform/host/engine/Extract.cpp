/*
 * Keeps the cells of a raster whose value is in a given set and turns the others into NoData: the
 * factory sorts the set once, and each strip then looks its valid cells up in it.
 */
#include "platform/host/engine/Extract.h"

#include <algorithm>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

class ExtractNode final : public Node {
 public:
  ExtractNode(NodePtr input, std::vector<double> values)
      : Node(input->Grid(), input->PixelType(), input->NoData(), 0, {input}), values_(std::move(values)) {}
  const char* Kind() const override { return "Extract"; }
  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    TilePtr in = ctx.Rows(Children()[0], r0, r1);
    out.Resize(r0, r1, Grid().cols);
    const double* v = in->values.data() + in->Index(0, r0);
    const uint8_t* ok = in->valid.data() + in->Index(0, r0);
    for (size_t k = 0; k < out.values.size(); ++k) {
      const bool keep = ok[k] && std::binary_search(values_.begin(), values_.end(), v[k]);
      out.valid[k] = keep;
      out.values[k] = keep ? v[k] : NoData();
    }
  }

 private:
  std::vector<double> values_;
};

}  // namespace

NodePtr MakeExtract(NodePtr input, std::vector<double> values) {
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  // The lookup per cell is a binary search, which needs ascending order: {5, 2, 5} is held as {2,
  // 5}. An empty list is accepted and leaves every cell NoData.
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return std::make_shared<ExtractNode>(std::move(input), std::move(values));
}

}  // namespace host::engine
