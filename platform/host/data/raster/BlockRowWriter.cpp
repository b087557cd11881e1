#include "platform/host/data/raster/BlockRowWriter.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/host/Error.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/os/Threads.h"

namespace host {

namespace {

// Memory for the block rows held at once (one being filled, the others
// waiting for or in the writing), and how many at least and at most: enough
// that the writing of one overlaps the filling of the next.
constexpr size_t kHeldBytes = 128 << 20;
constexpr size_t kFewestHeld = 2;
constexpr size_t kMostHeld = 8;

// The rows an edge block is handed to GDAL's block cache at a time, from the
// top of the raster: GDAL fills the part of an edge block beyond the raster
// itself, and how depends on whether one write covered the whole block, so
// these steps keep those bytes of the file what they always were.
constexpr int32_t kEdgeStepRows = 64;

}  // namespace

BlockRowWriter::BlockRowWriter(GDALRasterBand* band, int gdalType)
    : band_(band), gdalType_(gdalType), bytes_(GDALGetDataTypeSizeBytes(static_cast<GDALDataType>(gdalType))) {
  int bw = 0, bh = 0;
  band_->GetBlockSize(&bw, &bh);
  cols_ = band_->GetXSize();
  rows_ = band_->GetYSize();
  engine::RequireColumnsHeld(cols_, "The raster written");
  blockCols_ = std::max(1, bw);
  blockRows_ = std::max(1, bh);
  // (In 64 bits: the columns of the last block may pass 2^31 - 1.)
  across_ = static_cast<int32_t>((static_cast<int64_t>(cols_) + blockCols_ - 1) / blockCols_);
  blockBytes_ = static_cast<size_t>(blockCols_) * blockRows_ * bytes_;
  most_ = std::clamp<size_t>(kHeldBytes / std::max<size_t>(1, blockBytes_ * across_), kFewestHeld, kMostHeld);
  try {
    thread_ = os::StartThread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: Put writes each block row itself, one held.
    most_ = 1;
  }
}

BlockRowWriter::~BlockRowWriter() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<BlockRowWriter::BlockRow> BlockRowWriter::FreeRow(int32_t index) {
  std::unique_ptr<BlockRow> row;
  {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return failure_ || !free_.empty() || made_ < most_; });
    if (failure_) std::rethrow_exception(failure_);
    if (!free_.empty()) {
      row = std::move(free_.back());
      free_.pop_back();
    } else {
      ++made_;
    }
  }
  if (!row) {
    row = std::make_unique<BlockRow>();
    row->cells.resize(blockBytes_ * across_);
  }
  row->index = index;
  return row;
}

void BlockRowWriter::Hand(std::unique_ptr<BlockRow> row) {
  if (!thread_.joinable()) {
    Write(*row);
    std::lock_guard lock(mu_);
    free_.push_back(std::move(row));
    return;
  }
  {
    std::lock_guard lock(mu_);
    queued_.push_back(std::move(row));
  }
  cv_.notify_all();
}

void BlockRowWriter::Put(int32_t r0, int32_t r1, const unsigned char* cells) {
  if (r0 != next_ || r1 > rows_) throw Error(err::InvalidArgument, "RasterDataset", "Rows written out of order");
  const size_t rowBytes = static_cast<size_t>(cols_) * bytes_;
  for (int32_t y = r0; y < r1; ++y, cells += rowBytes) {
    const int32_t index = y / blockRows_, inBlock = y % blockRows_;
    if (!filling_) filling_ = FreeRow(index);
    unsigned char* row = filling_->cells.data() + static_cast<size_t>(inBlock) * blockCols_ * bytes_;
    for (int32_t bx = 0; bx < across_; ++bx, row += blockBytes_) {
      const int32_t x0 = bx * blockCols_, width = std::min(blockCols_, cols_ - x0);
      std::memcpy(row, cells + static_cast<size_t>(x0) * bytes_, static_cast<size_t>(width) * bytes_);
    }
    if (inBlock + 1 == blockRows_ || y + 1 == rows_) Hand(std::move(filling_));
  }
  next_ = r1;
}

void BlockRowWriter::Write(BlockRow& row) {
  CplCapture capture;
  const int32_t top = row.index * blockRows_, bottom = std::min(rows_, top + blockRows_);
  const auto type = static_cast<GDALDataType>(gdalType_);
  const GSpacing lineBytes = static_cast<GSpacing>(blockCols_) * bytes_;
  bool written = true, cached = false;
  for (int32_t bx = 0; bx < across_; ++bx) {
    unsigned char* block = row.cells.data() + bx * blockBytes_;
    const int32_t x0 = bx * blockCols_, width = std::min(blockCols_, cols_ - x0);
    if (width == blockCols_ && bottom - top == blockRows_) {
      written = written && band_->WriteBlock(bx, row.index, block) == CE_None;
      continue;
    }
    for (int32_t r = top; r < bottom && written;) {
      const int32_t end = std::min(bottom, (r / kEdgeStepRows + 1) * kEdgeStepRows);
      written = band_->RasterIO(GF_Write, x0, r, width, end - r, block + (r - top) * lineBytes, width, end - r, type, 0,
                                lineBytes, nullptr) == CE_None;
      r = end;
    }
    cached = true;
  }
  if (cached) written = written && band_->FlushCache(false) == CE_None;
  if (!written || capture.HadFailure())
    ThrowError(err::WriteFailed, "RasterDataset", "Cannot write the raster", &capture);
}

void BlockRowWriter::Run() {
  for (;;) {
    std::unique_ptr<BlockRow> row;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return stop_ || done_ || !queued_.empty(); });
      if (stop_ || queued_.empty()) return;
      row = std::move(queued_.front());
      queued_.pop_front();
    }
    std::exception_ptr failure;
    try {
      Write(*row);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard lock(mu_);
      free_.push_back(std::move(row));
      failure_ = failure;
    }
    cv_.notify_all();
    if (failure) return;
  }
}

void BlockRowWriter::Finish() {
  if (filling_ || next_ != rows_) throw Error(err::InvalidArgument, "RasterDataset", "Rows missing from the raster");
  {
    std::lock_guard lock(mu_);
    done_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace host
