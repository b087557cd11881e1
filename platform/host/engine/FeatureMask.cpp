#include "platform/host/engine/FeatureMask.h"

#include <gdal.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/FeatureBurn.h"

namespace host::engine {
namespace {

std::vector<BurnFeature> AsBurnFeatures(const std::vector<std::string>& polygons) {
  std::vector<BurnFeature> features(polygons.size());
  for (size_t k = 0; k < polygons.size(); ++k) {
    features[k].oid = static_cast<int64_t>(k);
    features[k].wkb = polygons[k];
    features[k].value = 1.0;
  }
  return features;
}

// The polygons burnt onto a grid, one bit per cell, in blocks of rows burnt
// on first use. Every operator of an analysis masks its result with the same
// polygons on the same grid: they all share one cover, so the polygons are
// burnt once per raster, not once per masked operator and strip.
class MaskCover {
 public:
  MaskCover(GridSpec grid, std::vector<std::string> polygons)
      : grid_(std::move(grid)),
        polygons_(std::move(polygons)),
        burner_(AsBurnFeatures(polygons_)),
        blocks_((grid_.rows + kBlockRows - 1) / kBlockRows) {}

  const GridSpec& Grid() const { return grid_; }
  const std::vector<std::string>& Polygons() const { return polygons_; }

  // 1 where rows [r0, r1) lie inside a polygon, 0 elsewhere, row-major.
  void Rows(int32_t r0, int32_t r1, uint8_t* inside) const {
    const size_t cols = static_cast<size_t>(grid_.cols);
    for (int32_t b = r0 / kBlockRows; b * kBlockRows < r1; ++b) {
      const Block& block = Burnt(b);
      const int32_t a = std::max(r0, b * kBlockRows), e = std::min(r1, (b + 1) * kBlockRows);
      for (int32_t row = a; row < e; ++row) {
        const size_t from = static_cast<size_t>(row - b * kBlockRows) * cols;
        uint8_t* to = inside + static_cast<size_t>(row - r0) * cols;
        for (size_t c = 0; c < cols;) {
          const size_t bit = from + c;
          const uint64_t word = block.bits[bit >> 6];
          // Whole words inside or outside every polygon: most of a mask.
          if ((bit & 63) == 0 && c + 64 <= cols && (word == 0 || word == ~uint64_t{0})) {
            std::fill_n(to + c, 64, static_cast<uint8_t>(word & 1u));
            c += 64;
            continue;
          }
          to[c++] = (word >> (bit & 63)) & 1u;
        }
      }
    }
  }

 private:
  static constexpr int32_t kBlockRows = 64;
  struct Block {
    std::once_flag once;
    std::vector<uint64_t> bits;
  };

  const Block& Burnt(int32_t b) const {
    Block& block = blocks_[static_cast<size_t>(b)];
    std::call_once(block.once, [&] {
      const int32_t r0 = b * kBlockRows, r1 = std::min(grid_.rows, r0 + kBlockRows);
      const size_t n = static_cast<size_t>(r1 - r0) * grid_.cols;
      CellVector<uint8_t> cover(n);
      burner_.Cover(grid_, r0, r1, cover.data());
      block.bits.assign((n + 63) / 64, 0);
      for (size_t k = 0; k < n; ++k) block.bits[k >> 6] |= static_cast<uint64_t>(cover[k] != 0) << (k & 63);
    });
    return block;
  }

  GridSpec grid_;
  std::vector<std::string> polygons_;
  FeatureBurner burner_;
  mutable std::vector<Block> blocks_;
};

// The covers alive, found by the polygons and the grid they were burnt on.
std::shared_ptr<const MaskCover> SharedCover(const GridSpec& grid, std::vector<std::string> polygons) {
  static std::mutex mu;
  static std::multimap<size_t, std::weak_ptr<const MaskCover>> covers;
  size_t key = std::hash<std::string>{}(grid.SR) ^ (std::hash<int64_t>{}(grid.CellCount()) << 1);
  for (const auto& p : polygons) key = key * 1000003u ^ std::hash<std::string>{}(p);
  std::lock_guard lock(mu);
  for (auto it = covers.begin(); it != covers.end();) it = it->second.expired() ? covers.erase(it) : std::next(it);
  for (auto [it, end] = covers.equal_range(key); it != end; ++it) {
    auto cover = it->second.lock();
    if (cover && cover->Grid().SameCells(grid) && cover->Grid().SR == grid.SR && cover->Polygons() == polygons)
      return cover;
  }
  auto cover = std::make_shared<const MaskCover>(grid, std::move(polygons));
  covers.emplace(key, cover);
  return cover;
}

class FeatureMaskNode final : public Node {
 public:
  FeatureMaskNode(NodePtr input, std::shared_ptr<const MaskCover> cover)
      : Node(input->Grid(), input->PixelType(), input->NoData(), 0, {input}), cover_(std::move(cover)) {}
  const char* Kind() const override { return "FeatureMask"; }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    out.Resize(r0, r1, Grid().cols);
    thread_local CellVector<uint8_t> inside;
    inside.resize(out.values.size());
    cover_->Rows(r0, r1, inside.data());
    const TilePtr in = ctx.Rows(Children()[0], r0, r1);
    const uint8_t* ok = in->valid.data() + in->Index(0, r0);
    std::copy_n(in->values.data() + in->Index(0, r0), inside.size(), out.values.data());
    for (size_t k = 0; k < inside.size(); ++k) out.valid[k] = static_cast<uint8_t>((ok[k] != 0) & inside[k]);
    Finish(out);
  }
  // The cover of the strip, a byte per cell (the burnt blocks are shared).
  int64_t ScratchBytes(int32_t rows) const override { return static_cast<int64_t>(rows) * Grid().cols; }

 private:
  std::shared_ptr<const MaskCover> cover_;
};

}  // namespace

NodePtr MakeFeatureMask(NodePtr input, std::vector<std::string> polygons) {
  GDALAllRegister();
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  if (input->Grid().Empty()) throw Error(err::EngineInvalid, "RasterEngine", "A constant raster has no extent");
  auto cover = SharedCover(input->Grid(), std::move(polygons));
  return std::make_shared<FeatureMaskNode>(std::move(input), std::move(cover));
}

}  // namespace host::engine
