#include "platform/host/engine/CellMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace host::engine {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t WholePages(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// Given-back buffers, each of a whole number of huge pages.
struct Kept {
  std::mutex mu;
  std::vector<std::pair<void*, size_t>> buffers;
  size_t bytes = 0;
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
    for (auto it = kept.buffers.begin(); it != kept.buffers.end(); ++it) {
      if (it->second != size) continue;
      void* cells = it->first;
      kept.bytes -= size;
      kept.buffers.erase(it);
      return cells;
    }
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
  // for, as a run's last band) go back to make room for it.
  std::vector<std::pair<void*, size_t>> dropped;
  Kept& kept = KeptBuffers();
  {
    std::lock_guard lock(kept.mu);
    try {
      kept.buffers.emplace_back(cells, size);
      kept.bytes += size;
    } catch (const std::bad_alloc&) {
      dropped.emplace_back(cells, size);  // (no room to note it: it goes back)
    }
    size_t oldest = 0;
    while (kept.bytes > kKeptCellBytes) kept.bytes -= kept.buffers[oldest++].second;
    try {
      dropped.insert(dropped.end(), kept.buffers.begin(), kept.buffers.begin() + static_cast<std::ptrdiff_t>(oldest));
    } catch (const std::bad_alloc&) {
      for (size_t k = 0; k < oldest; ++k) ::munmap(kept.buffers[k].first, kept.buffers[k].second);
    }
    kept.buffers.erase(kept.buffers.begin(), kept.buffers.begin() + static_cast<std::ptrdiff_t>(oldest));
  }
  for (const auto& [p, n] : dropped) ::munmap(p, n);
}

}  // namespace host::engine
