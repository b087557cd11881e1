#pragma once
// Writes a band's cells to GDAL a whole block at a time, on a thread of its
// own: the rows are gathered into block rows, and a complete block row goes
// to the file block by block (a compressed TIFF compresses them on GDAL's
// own threads) while the next rows are computed. When the system refuses
// the thread, Put writes each block row itself as it completes.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/engine/Node.h"

class GDALRasterBand;

namespace host {

class BlockRowWriter {
 public:
  // `band` holds cells of `gdalType` (a GDALDataType). A band wider than
  // the engine's rows (engine::MostColumns) is error 20040.
  BlockRowWriter(GDALRasterBand* band, int gdalType);
  // Stops the thread; what was not written yet is dropped.
  ~BlockRowWriter();
  BlockRowWriter(const BlockRowWriter&) = delete;
  BlockRowWriter& operator=(const BlockRowWriter&) = delete;

  // The next rows [r0, r1) of the band, row-major, in its type. Waits while
  // every block row held is still being written; rethrows a failure of the
  // writing.
  void Put(int32_t r0, int32_t r1, const unsigned char* cells);
  // Waits for the last block rows to be handed to GDAL; rethrows a failure
  // of the writing. (Compressed blocks may still be on their way to the
  // file until the dataset is closed.)
  void Finish();

 private:
  struct BlockRow {
    int32_t index = 0;
    engine::CellVector<unsigned char> cells;  // the blocks one after another
  };
  void Run();
  void Write(BlockRow& row);
  void Hand(std::unique_ptr<BlockRow> row);
  std::unique_ptr<BlockRow> FreeRow(int32_t index);

  GDALRasterBand* band_;
  int gdalType_;
  int bytes_;
  int32_t cols_, rows_, blockCols_, blockRows_, across_;
  size_t blockBytes_;
  size_t most_;       // block rows held at most
  int32_t next_ = 0;  // the row Put expects next
  std::unique_ptr<BlockRow> filling_;

  std::mutex mu_;
  std::condition_variable cv_;
  size_t made_ = 0;
  std::vector<std::unique_ptr<BlockRow>> free_;
  std::deque<std::unique_ptr<BlockRow>> queued_;
  bool done_ = false;
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace host
