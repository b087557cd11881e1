#include "platform/host/engine/CellMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace host::engine {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t WholePages(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* MapCells(size_t bytes) {
  const size_t size = WholePages(bytes);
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

void UnmapCells(void* cells, size_t bytes) noexcept { ::munmap(cells, WholePages(bytes)); }

}  // namespace host::engine
