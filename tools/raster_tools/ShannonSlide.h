#pragma once
// The Shannon histogram slid along the columns where every row of the
// circle has its leaving and its entering cell in the raster. A row of the
// circle whose leaving and entering cell hold the same class changes
// nothing and is passed over; the others change the histogram in the order
// of the rows, the leaving cell first, so that the carried sum makes the
// same steps as one that visits every row.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/raster_tools/ShannonSums.h"

namespace quarnel {

// A row of the circle that lies in the raster: its cells' class numbers
// (-1 for NoData), and where the cells that leave and enter it lie when the
// circle moves on to column x (x + leave and x + enter).
struct ShannonRun {
  const int32_t* row = nullptr;
  int32_t leave = 0;
  int32_t enter = 0;
};

// What a slide needs beside the rows, reused from row to row: the marks of
// the rows that change over a stretch of columns.
struct ShannonSlideScratch {
  std::vector<uint64_t> marks;
  std::vector<uint64_t> pairs;
};

// Moves the window from column x0 - 1 to each column x0 .. x1 in turn and
// stores each column's index in out[x]. counts holds a count for each of
// `classes` class numbers (at least 16 entries) and is left as the window
// at x1 has it.
template <bool kWithinTables>
void SlideInnerColumns(const std::vector<ShannonRun>& runs, int32_t x0, int32_t x1, int32_t* counts, size_t classes,
                       ShannonSums<kWithinTables>& sums, ShannonSlideScratch& scratch, double* out);

// Counts entries SlideInnerColumns needs at least.
inline constexpr size_t kShannonCountsAtLeast = 16;

}  // namespace quarnel
