#include "platform/host/data/raster/CompressionThreads.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/os/ParallelFor.h"
#include "platform/os/ThreadRoom.h"

namespace host {

namespace {

// Threads a save starts besides the evaluation's workers: the block writer
// and the histogram copy.
constexpr int64_t kSaveThreads = 2;

}  // namespace

int32_t GdalCompressionThreads() {
  static std::mutex mu;
  static int32_t asked = 0;  // the most GDAL's pool was asked for
  const int32_t wanted = os::DefaultWorkerCount();
  if (wanted < 2) return 1;
  const int64_t room = os::ThreadRoom();
  std::lock_guard lock(mu);
  if (room == std::numeric_limits<int64_t>::max()) {
    asked = std::max(asked, wanted);
    return wanted;
  }
  const int64_t spare = room - kSaveThreads - wanted;
  if (spare < std::max(asked, 2)) return 1;
  asked = std::max<int32_t>(asked, static_cast<int32_t>(std::min<int64_t>(wanted, spare)));
  return asked;
}

}  // namespace host
