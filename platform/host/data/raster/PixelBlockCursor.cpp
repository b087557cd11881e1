/*
 * Hands out a raster's cells block by block, left to right and then down. The only position kept
 * is a running block number, from which each call works out the window before the raster creates
 * and fills a block for it.
 */
#include "platform/host/data/raster/PixelBlockCursor.h"

#include "platform/host/data/raster/PixelBlock.h"
#include "platform/host/data/raster/Raster.h"

namespace host {

PixelBlockCursor::PixelBlockCursor(std::shared_ptr<host::Raster> raster, int32_t blockWidth, int32_t blockHeight)
    : raster_(std::move(raster)), blockWidth_(blockWidth), blockHeight_(blockHeight) {
  if (!raster_) throw Error(err::ObjectNotSet, ClassName());
  if (blockWidth <= 0 || blockHeight <= 0) throw Error(err::InvalidArgument, ClassName());
}

std::shared_ptr<PixelBlock> PixelBlockCursor::NextBlock(PixelPair& topLeft, PixelPair& size) {
  const auto& g = raster_->Grid();
  // Both counts round up: 1000 columns in blocks of 256 make 4 across. Block 7 then starts at
  // column 768 of the second block row and is 232 columns wide.
  int64_t across = (g.cols + blockWidth_ - 1) / blockWidth_;
  int64_t down = (g.rows + blockHeight_ - 1) / blockHeight_;
  if (next_ >= across * down) return nullptr;
  int32_t x = static_cast<int32_t>((next_ % across) * blockWidth_);
  int32_t y = static_cast<int32_t>((next_ / across) * blockHeight_);
  ++next_;
  int32_t w = std::min(blockWidth_, g.cols - x), h = std::min(blockHeight_, g.rows - y);
  topLeft = PixelPair(x, y);
  size = PixelPair(w, h);
  auto block = raster_->CreatePixelBlock(size);
  raster_->Read(topLeft, *block);
  return block;
}

}  // namespace host
