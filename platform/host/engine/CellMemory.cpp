#include "platform/host/engine/CellMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace host::engine {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t WholePages(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// Given-back buffers, each of a whole number of huge pages, in the order
// they came back: a fixed table, so that giving one back allocates nothing.
constexpr size_t kMostKept = kKeptCellBytes / kMappedCellBytes;
struct Kept {
  std::mutex mu;
  std::array<std::pair<void*, size_t>, kMostKept> buffers{};
  size_t count = 0;
  size_t bytes = 0;

  // Takes entry k out, the later ones moving up.
  std::pair<void*, size_t> Remove(size_t k) {
    const auto taken = buffers[k];
    std::copy(buffers.begin() + static_cast<std::ptrdiff_t>(k) + 1,
              buffers.begin() + static_cast<std::ptrdiff_t>(count), buffers.begin() + static_cast<std::ptrdiff_t>(k));
    --count, bytes -= taken.second;
    return taken;
  }
};

Kept& KeptBuffers() {
  static Kept* kept = new Kept;  // (never destroyed: buffers may be given back as the program ends)
  return *kept;
}

void* MapNew(size_t size) {
  // One page more than needed, so that a start on a huge page's boundary
  // lies inside; the ends beyond it go back at once.
  void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto first = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
  if (start > first) ::munmap(mapped, start - first);
  if (const uintptr_t end = first + size + kHugePage; end > start + size)
    ::munmap(reinterpret_cast<void*>(start + size), end - (start + size));
  // (Only advice: without huge pages the buffer is as good, its faults as
  // many as before.)
  ::madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

}  // namespace

void* MapCells(size_t bytes) {
  const size_t size = WholePages(bytes);
  Kept& kept = KeptBuffers();
  {
    std::lock_guard lock(kept.mu);
    for (size_t k = 0; k < kept.count; ++k)
      if (kept.buffers[k].second == size) return kept.Remove(k).first;
  }
  return MapNew(size);
}

void UnmapCells(void* cells, size_t bytes) noexcept {
  const size_t size = WholePages(bytes);
  if (size > kKeptCellBytes) {
    ::munmap(cells, size);
    return;
  }
  // The buffer is kept; the longest kept ones (of sizes no longer asked
  // for, as a run's last strip) go back to make room for it.
  std::array<std::pair<void*, size_t>, kMostKept> dropped{};
  size_t drops = 0;
  Kept& kept = KeptBuffers();
  {
    std::lock_guard lock(kept.mu);
    while (kept.count > 0 && (kept.count == kMostKept || kept.bytes + size > kKeptCellBytes))
      dropped[drops++] = kept.Remove(0);
    kept.buffers[kept.count++] = {cells, size};
    kept.bytes += size;
  }
  for (size_t k = 0; k < drops; ++k) ::munmap(dropped[k].first, dropped[k].second);
}

}  // namespace host::engine
