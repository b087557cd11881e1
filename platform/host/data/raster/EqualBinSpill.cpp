#include "platform/host/data/raster/EqualBinSpill.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/ParallelFor.h"
#include "platform/os/Threads.h"

namespace host {

namespace {

constexpr size_t kMostQueued = 3;
// The longest the save waits for room in the queue.
constexpr std::chrono::milliseconds kMostWait{250};
// The copy leaves this much of its file system free.
constexpr uint64_t kSpareBytes = uint64_t{1} << 30;
// Cells counted at a time (a whole number of pages).
constexpr uint64_t kPieceCells = uint64_t{1} << 20;
// Counts kept apart, so that runs of cells in one bin (most cells of a
// terrain index lie in a few central bins) do not wait for each other.
constexpr size_t kLanes = 4;
// The bin BinsOf gives a cell that is not counted (NaN or NoData).
constexpr uint16_t kNotCounted = 256;
// Cells binned at a time before they are counted.
constexpr size_t kBinnedAtOnce = 4096;
// Direct transfers start, end and lie in memory on whole blocks of this
// size (the largest logical block of a disk).
constexpr size_t kBlock = 4096;
// Bytes gathered before each direct write.
constexpr size_t kStagedBytes = size_t{8} << 20;
static_assert(kStagedBytes % kBlock == 0 && kPieceCells * sizeof(float) % kBlock == 0);

size_t WholeBlocks(size_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

// The bins EqualBins::Of gives cells [0, n) (kNotCounted for NaN and
// NoData), over bins of `width` from `minimum` (all in the first unless the
// width is > 0), in one pass that vectorises: the very quotient and
// truncation, a lane at a time. True when a counted cell is infinite.
[[gnu::target_clones("avx512f", "avx2", "default")]] bool BinsOf(const float* __restrict cells, size_t n, double noData,
                                                                 double minimum, double width,
                                                                 uint16_t* __restrict bins) {
  int32_t infinite = 0;
  const bool spread = width > 0;
  const double divisor = spread ? width : 1.0;  // (no quotient is taken by 0)
  for (size_t i = 0; i < n; ++i) {
    const double v = cells[i];
    const bool skip = (v != v) | (v == noData);
    const bool inf = std::fabs(v) > std::numeric_limits<double>::max();
    infinite |= inf & !skip;
    // (the bin is at most 255, so the quotient may be cut there first; a
    // cell that is not binned gets 0 instead, whose truncation is defined)
    const double q = std::min((v - minimum) / divisor, 255.0);
    const double safe = (skip | inf | !spread) ? 0.0 : q;
    bins[i] = skip ? kNotCounted : static_cast<uint16_t>(static_cast<int32_t>(safe));
  }
  return infinite != 0;
}

}  // namespace

EqualBinSpill::EqualBinSpill(const std::string& folder, uint64_t cells) : room_(cells * sizeof(float)) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0 || static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < room_ + kSpareBytes) {
    failed_ = true;
    return;
  }
  std::string name = folder + "/bins_XXXXXX";
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    failed_ = true;
    return;
  }
  ::unlink(name.c_str());
  // (A file system that cannot write past its cache keeps the copy in it.)
  if (const int flags = ::fcntl(fd_, F_GETFL); flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0) {
    direct_ = true;
    staging_.emplace(kStagedBytes);
  }
  try {
    thread_ = os::StartThread([this] { Run(); });
  } catch (const std::system_error&) {
    failed_ = true;  // (no thread to be had: the bins are left to a read of the file)
  }
}

EqualBinSpill::Aligned::Aligned(size_t bytes) : data(static_cast<unsigned char*>(std::aligned_alloc(kBlock, bytes))) {
  if (!data) throw std::bad_alloc();
}

EqualBinSpill::Aligned::~Aligned() { std::free(data); }

EqualBinSpill::~EqualBinSpill() {
  Stop();
  if (fd_ >= 0) ::close(fd_);
}

void EqualBinSpill::Add(engine::CellVector<unsigned char> floats, double noData) {
  if (!thread_.joinable() || floats.empty()) return;
  std::unique_lock lock(mu_);
  if (behind_) return;
  if (!cv_.wait_for(lock, kMostWait, [&] { return queued_.size() < kMostQueued; })) {
    // The file system takes the copy slower than the save makes the cells
    // (a disk already busy writing back): the save does not wait for it.
    behind_ = true;
    queued_.clear();
    return;
  }
  queued_.push_back({std::move(floats), noData});
  cv_.notify_all();
}

void EqualBinSpill::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mu_);
    done_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void EqualBinSpill::Run() {
  for (;;) {
    Batch batch;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return done_ || !queued_.empty(); });
      if (queued_.empty()) {
        if (!failed_ && !behind_ && !WriteStaged(true)) failed_ = true;
        return;
      }
      batch = std::move(queued_.front());
      queued_.pop_front();
      if (behind_) failed_ = true;
    }
    cv_.notify_all();
    if (failed_) continue;
    // (One band's cells: one NoData.)
    if (noDataSet_ && !(batch.noData == noData_)) failed_ = true;
    noData_ = batch.noData, noDataSet_ = true;
    if (batch.floats.size() % sizeof(float) != 0 || written_ + batch.floats.size() > room_ ||
        !Keep(batch.floats.data(), batch.floats.size()))
      failed_ = true;
  }
}

bool EqualBinSpill::Keep(const unsigned char* data, size_t bytes) {
  written_ += bytes;
  if (!direct_) return Write(data, bytes);
  // A band's cells in a buffer of their own lie on whole pages: their
  // whole blocks go to the file as they are, only the rest is staged.
  if (staged_ == 0 && reinterpret_cast<uintptr_t>(data) % kBlock == 0 && bytes >= kBlock) {
    const size_t whole = bytes / kBlock * kBlock;
    if (!Write(data, whole)) return false;
    data += whole, bytes -= whole;
  }
  while (bytes > 0) {
    const size_t n = std::min(bytes, kStagedBytes - staged_);
    std::memcpy(staging_->data + staged_, data, n);
    staged_ += n, data += n, bytes -= n;
    if (staged_ == kStagedBytes && !WriteStaged(false)) return false;
  }
  return true;
}

bool EqualBinSpill::WriteStaged(bool last) {
  if (staged_ == 0) return true;
  // The last block is padded; the copy's cells end at written_.
  const size_t bytes = last ? WholeBlocks(staged_) : staged_;
  std::memset(staging_->data + staged_, 0, bytes - staged_);
  const bool ok = Write(staging_->data, bytes);
  staged_ = 0;
  return ok;
}

bool EqualBinSpill::Write(const unsigned char* data, size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = ::write(fd_, data, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EINVAL && direct_) {
      // A file system that takes the flag but no direct write: the copy
      // goes on through the cache (what is written stays as it is).
      const int flags = ::fcntl(fd_, F_GETFL);
      if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) != 0) return false;
      direct_ = false;
      continue;
    }
    if (n <= 0) return false;
    data += n, bytes -= static_cast<size_t>(n);
  }
  return true;
}

std::optional<std::vector<uint64_t>> EqualBinSpill::Bins(const StatsResult& s) {
  Stop();
  if (failed_ || behind_) return std::nullopt;
  std::vector<uint64_t> bins(256, 0);
  const uint64_t cells = written_ / sizeof(float);
  if (cells == 0) return s.count == 0 ? std::optional(bins) : std::nullopt;
  const EqualBins equalBins(s);
  const uint64_t pieces = (cells + kPieceCells - 1) / kPieceCells;
  const size_t workers = static_cast<size_t>(std::clamp<uint64_t>(os::DefaultWorkerCount(), 1, pieces));
  std::vector<std::vector<uint64_t>> parts(workers, std::vector<uint64_t>(256 * kLanes, 0));
  std::vector<uint64_t> valid(workers, 0);
  std::atomic<bool> ok{true};
  os::ParallelFor(static_cast<int64_t>(pieces), static_cast<int32_t>(workers), [&](int64_t k, int32_t w) {
    const uint64_t first = static_cast<uint64_t>(k) * kPieceCells, last = std::min(cells, first + kPieceCells);
    if (ok && !Count(equalBins, first, last, parts[w], valid[w])) ok = false;
  });
  if (!ok) return std::nullopt;
  uint64_t total = 0;
  for (size_t w = 0; w < workers; ++w) {
    total += valid[w];
    for (size_t i = 0; i < 256 * kLanes; ++i) bins[i / kLanes] += parts[w][i];
  }
  if (total != static_cast<uint64_t>(s.count)) return std::nullopt;
  return bins;
}

// Counts cells [first, last) of the copy into `counts` (kLanes a bin). A
// copy in the page cache is mapped, not read: the cells are not copied
// again, and a piece no longer mapped is no memory of the program's. A copy
// written directly is read directly, into a buffer of this piece's.
bool EqualBinSpill::Count(const EqualBins& bins, uint64_t first, uint64_t last, std::vector<uint64_t>& counts,
                          uint64_t& valid) const {
  const size_t bytes = (last - first) * sizeof(float);
  const auto offset = static_cast<off_t>(first * sizeof(float));
  std::optional<Aligned> read;
  void* mapped = nullptr;
  if (direct_) {
    // (The file ends on a whole block: its last one was padded.)
    read.emplace(WholeBlocks(bytes));
    if (!os::ReadAt(fd_, read->data, WholeBlocks(bytes), offset)) return false;
  } else {
    mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, offset);
    if (mapped == MAP_FAILED) return false;
  }
  const auto* cells = reinterpret_cast<const float*>(direct_ ? static_cast<void*>(read->data) : mapped);
  const size_t n = last - first;
  uint64_t seen = 0;
  bool ok = true;
  uint64_t notCounted[kLanes] = {};
  uint16_t of[kBinnedAtOnce];
  for (size_t at = 0; at < n && ok; at += kBinnedAtOnce) {
    const size_t m = std::min(kBinnedAtOnce, n - at);
    if (BinsOf(cells + at, m, noData_, bins.Minimum(), bins.Width(), of)) {
      ok = false;  // (no such cell is stored)
      break;
    }
    size_t i = 0;
    for (; i + kLanes <= m; i += kLanes)
      for (size_t lane = 0; lane < kLanes; ++lane) {
        const uint16_t b = of[i + lane];
        if (b == kNotCounted)
          ++notCounted[lane];
        else
          ++counts[b * kLanes + lane];
      }
    for (; i < m; ++i) {
      if (of[i] == kNotCounted)
        ++notCounted[0];
      else
        ++counts[of[i] * kLanes];
    }
    seen += m;
  }
  for (const uint64_t c : notCounted) seen -= c;
  if (mapped) ::munmap(mapped, bytes);
  valid += seen;
  return ok;
}

}  // namespace host
