#pragma once
// The window scan of the density and diversity tools: every output cell
// from the cells of the circle of r cells around it (i² + j² ≤ r²), the
// input read top to bottom once, never more than 2r + 1 input rows held.
// A tool supplies a kernel that keeps what it needs of each input row (its
// prefix counts, its class numbers) and computes whole output rows from the
// rows of the circle. The strict rule (NoData wherever the window's
// (2r+1) × (2r+1) square holds an invalid cell or reaches past the raster's
// edge) is the scan's, counted over the square in constant time per cell.
// Output rows are computed in batches on the engine's workers, each row on
// its own from the held rows, so that a row's cells never depend on which
// worker computed it or on what it computed before; while a batch is
// computed, the calling thread writes the batch before and reads the rows
// of the next.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host/engine/FocalShape.h"

namespace quarnel {

// The circle of radius r cells as one run of column offsets per row offset,
// rows top to bottom (from the host's neighbourhood membership).
std::vector<host::engine::RowRun> CircleRuns(int32_t radius);

// A radius past the raster's diagonal reaches no further cell: the diagonal
// (in whole cells, at least 1) gives the same output, also under the strict
// rule, at a cost bounded by the raster.
int32_t EffectiveRadius(int32_t radius, int32_t cols, int32_t rows);

class WindowKernel {
 public:
  virtual ~WindowKernel() = default;
  // Called once before the first row: `slots` rows of `width` cells are
  // held, and up to `workers` rows are computed at the same time.
  virtual void Reserve(int32_t slots, int32_t width, int32_t workers) = 0;
  // Keeps input row data in a slot (valid: 1 where the cell holds a value).
  // Called while rows are computed, but never for a slot they read.
  virtual void TakeRow(int32_t slot, const double* values, const uint8_t* valid) = 0;
  // Called before each batch of rows is computed, while none is.
  virtual void Prepare() {}
  // One output row, on `worker` (0 .. workers - 1): rows of different
  // workers are computed at the same time, so whatever a row changes is the
  // worker's own. slotOfRun[k] is the slot of the row of run k, -1 when that
  // row lies outside the raster. Cells whose `blocked` flag is set are
  // written as NoData by the scan whatever the kernel leaves there.
  virtual void ComputeRow(int32_t worker, const std::vector<int32_t>& slotOfRun, const uint8_t* blocked,
                          float* out) = 0;
};

struct ScanSize {
  int32_t cols = 0;
  int32_t rows = 0;
  int32_t radius = 1;  // the effective radius
  bool strict = false;
  int32_t workers = 0;  // rows computed at once; 0: os::DefaultWorkerCount()
};

// Reads each input row through `readRow` (values and valid flags of `cols`
// cells), hands it to the kernel and writes each output row through
// `writeRow` as soon as the rows of its window are in; `rowRead` runs after
// every input row but the first (progress, message loop).
void RunCircularWindowScan(const ScanSize& size, const std::vector<host::engine::RowRun>& runs, WindowKernel& kernel,
                           const std::function<void(int32_t row, std::vector<double>&, std::vector<uint8_t>&)>& readRow,
                           const std::function<void(int32_t row, const std::vector<float>&)>& writeRow,
                           const std::function<void()>& rowRead);

}  // namespace quarnel
