#pragma once
// Memory for the large cell buffers: tiles, decoded block rows, stored
// cells. Such a buffer lives for one strip and the next is as large, so
// the C library maps each anew and the kernel faults it in page by page,
// zeroing each 4 KiB page on its own; on a virtual machine that costs more
// than computing the cells. Here a buffer given back is kept, within a
// bound, for the next one of its size, whose pages are then already there;
// a new one is asked to be backed by huge pages where the kernel offers
// them: one fault per 2 MiB.

#include <cstddef>

namespace host::engine {

// Buffers of at least this many bytes are mapped on their own (smaller
// ones come from the C library's heap, which keeps them for the next).
inline constexpr size_t kMappedCellBytes = size_t{4} << 20;
// The most bytes of given-back buffers kept for reuse.
inline constexpr size_t kKeptCellBytes = size_t{128} << 20;

// `bytes` of memory, aligned to a huge page; std::bad_alloc when there is
// none to map.
void* MapCells(size_t bytes);
// Gives back what MapCells(bytes) gave.
void UnmapCells(void* cells, size_t bytes) noexcept;

}  // namespace host::engine
