#pragma once
// Walks a raster in blocks, row-major; edge blocks are truncated.

#include <cstdint>
#include <memory>

#include "platform/host/data/Geometry.h"

namespace host {

class Raster;
class PixelBlock;

class PixelBlockCursor : public Object {
 public:
  PixelBlockCursor(std::shared_ptr<host::Raster> raster, int32_t blockWidth, int32_t blockHeight);
  std::string ClassName() const override { return "PixelBlockCursor"; }
  void Reset() { next_ = 0; }
  // The next block read, with its top-left cell and size; null after the end.
  std::shared_ptr<PixelBlock> NextBlock(PixelPair& topLeft, PixelPair& size);

 private:
  std::shared_ptr<host::Raster> raster_;
  int32_t blockWidth_, blockHeight_;
  int64_t next_ = 0;
};

}  // namespace host
