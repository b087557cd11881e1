#pragma once
// The 256 equal bins of a float band over [minimum, maximum], counted from a
// plain copy of the cells a save kept on the way instead of from the saved
// file: the bin edges are known only once the last cell is in, and reading
// the file back would decompress and decode every tile again.
//
// The copy is a scratch file, unlinked as it is made, of the cells as they
// were stored (4 bytes a cell, written on a thread of its own); counting the
// bins is one pass over it on all workers. It is written and read past the
// page cache where the file system allows it: copying a gigabyte into
// cached pages and out again costs the processor more than the disk's own
// transfer, and the copy is read only once. A copy that cannot be kept (no
// room for it, a write that fails) only leaves the count to a read of the
// file.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/engine/Node.h"

namespace host {

class EqualBinSpill {
 public:
  // The copy goes into `folder`, for at most `cells` float cells; it is not
  // made when the folder's file system lacks the room.
  EqualBinSpill(const std::string& folder, uint64_t cells);
  ~EqualBinSpill();
  EqualBinSpill(const EqualBinSpill&) = delete;
  EqualBinSpill& operator=(const EqualBinSpill&) = delete;

  // The next float cells as stored (any order); a cell is valid when it is
  // neither NaN nor `noData`. Waits while a few batches are still on their
  // way to the file, but not for long: a copy that falls behind is given up.
  void Add(engine::CellVector<unsigned char> floats, double noData);
  // The count in each of the 256 bins CountEqualBins makes of `s` (whose
  // count, minimum and maximum are those of the valid cells added); nothing
  // when the copy was not kept whole or does not hold those cells (an
  // infinite cell, another count).
  std::optional<std::vector<uint64_t>> Bins(const StatsResult& s);

 private:
  struct Batch {
    engine::CellVector<unsigned char> floats;
    double noData = 0;
  };
  // An aligned buffer for direct transfers.
  struct Aligned {
    explicit Aligned(size_t bytes);
    ~Aligned();
    Aligned(const Aligned&) = delete;
    Aligned& operator=(const Aligned&) = delete;
    unsigned char* data = nullptr;
  };
  void Run();
  void Stop();
  // Adds the bytes to the copy: straight to the file, or through the
  // staging buffer when the file is written directly.
  bool Keep(const unsigned char* data, size_t bytes);
  // Writes the staged bytes (padded to whole blocks at the end).
  bool WriteStaged(bool last);
  bool Write(const unsigned char* data, size_t bytes);
  bool Count(const EqualBins& bins, uint64_t first, uint64_t last, std::vector<uint64_t>& counts,
             uint64_t& valid) const;

  int fd_ = -1;
  bool direct_ = false;   // written and read past the page cache
  uint64_t room_ = 0;     // the bytes the copy may take
  uint64_t written_ = 0;  // cells' bytes kept (by the thread; read once it has stopped)
  std::optional<Aligned> staging_;
  size_t staged_ = 0;  // bytes in staging_ not yet written
  bool failed_ = false;
  bool noDataSet_ = false;
  double noData_ = 0;

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Batch> queued_;
  bool done_ = false;
  bool behind_ = false;  // the copy was given up for falling behind the save
  std::thread thread_;
};

}  // namespace host
