#include "tools/raster_tools/CircularWindowScan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "common/ErrorHandling.h"
#include "common/RasterToolRun.h"
#include "platform/host/analysis/Neighborhood.h"
#include "platform/os/ParallelFor.h"

namespace quarnel {

std::vector<host::engine::RowRun> CircleRuns(int32_t radius) {
  if (radius < 1)
    RaiseError(host::err::InvalidArgument, "The neighbourhood radius must be at least 1 cell", kRasterToolSource);
  host::Neighborhood circle;
  // On cells one unit square the host's distance test is i² + j² ≤ r².
  circle.SetCircle(radius, host::neighborhood_units::MapUnits);
  return circle.Runs(1.0, 1.0);
}

int32_t EffectiveRadius(int32_t radius, int32_t cols, int32_t rows) {
  const double diagonal = std::hypot(static_cast<double>(cols - 1), static_cast<double>(rows - 1));
  const auto reach = static_cast<int32_t>(std::max(1.0, std::ceil(diagonal)));
  return std::min(radius, reach);
}

namespace {

// Output cells computed per batch of rows, at most: the batch's rows of
// output (and of blocked flags) are held at once.
constexpr int64_t kBatchCells = int64_t{1} << 22;
// Rows a worker computes one after another, at most.
constexpr int32_t kGroupedRows = 16;

// The strict rule, one output row after another: a cell is blocked unless
// all of its (2r+1) × (2r+1) square lies in the raster and holds values.
class SquareCount {
 public:
  SquareCount(const ScanSize& size, int32_t slots)
      : size_(size),
        slots_(slots),
        invalid_(static_cast<size_t>(slots) * size.cols),
        column_(size.cols, 0),
        prefix_(size.cols + 1, 0) {}

  void Take(int32_t slot, const std::vector<uint8_t>& valid) {
    uint8_t* held = &invalid_[static_cast<size_t>(slot) * size_.cols];
    for (int32_t x = 0; x < size_.cols; ++x) held[x] = valid[x] ? 0 : 1;
  }
  // Rows y - r .. y + r must be held; rows are blocked one after another.
  void Block(int32_t y, uint8_t* blocked) {
    const int32_t r = size_.radius, w = size_.cols, h = size_.rows;
    // The column counts follow the window down: row y + r comes in, row
    // y - r - 1 leaves (rows y - r .. y + r - 1 were counted for y - 1).
    if (y == 0)
      for (int32_t row = 0; row < std::min(r, h); ++row) Count(row, 1);
    if (y + r < h) Count(y + r, 1);
    if (y - r - 1 >= 0) Count(y - r - 1, -1);
    if (y < r || y > h - 1 - r || w < 2 * r + 1) {
      std::fill(blocked, blocked + w, 1);
      return;
    }
    for (int32_t x = 0; x < w; ++x) prefix_[x + 1] = prefix_[x] + column_[x];
    for (int32_t x = 0; x < w; ++x) blocked[x] = x < r || x > w - 1 - r || prefix_[x + r + 1] - prefix_[x - r] != 0;
  }

 private:
  void Count(int32_t row, int32_t sign) {
    const uint8_t* held = &invalid_[static_cast<size_t>(row % slots_) * size_.cols];
    for (int32_t x = 0; x < size_.cols; ++x) column_[x] += sign * held[x];
  }

  ScanSize size_;
  int32_t slots_;
  std::vector<uint8_t> invalid_;
  std::vector<int32_t> column_;
  std::vector<int64_t> prefix_;
};

// The batch's rows handed out in groups of neighbours, group g being rows
// firsts[g] .. firsts[g + 1] - 1: the rows of one circle mostly are the
// next one's, so a worker that computes neighbours finds them in its cache.
// The groups shrink towards the batch's end, so that the workers finish
// close together.
std::vector<int32_t> RowGroups(int32_t rows, int32_t workers) {
  std::vector<int32_t> firsts{0};
  for (int32_t first = 0; first < rows;) {
    first += std::clamp((rows - first) / (2 * std::max(1, workers)), 1, kGroupedRows);
    firsts.push_back(std::min(first, rows));
  }
  return firsts;
}

}  // namespace

void RunCircularWindowScan(const ScanSize& size, const std::vector<host::engine::RowRun>& runs, WindowKernel& kernel,
                           const std::function<void(int32_t row, std::vector<double>&, std::vector<uint8_t>&)>& readRow,
                           const std::function<void(int32_t row, const std::vector<float>&)>& writeRow,
                           const std::function<void()>& rowRead) {
  const int32_t r = size.radius, w = size.cols, h = size.rows;
  const int32_t batch =
      static_cast<int32_t>(std::clamp<int64_t>(kBatchCells / std::max(1, w), 1, std::max(1, std::min(h, 256))));
  const int32_t workers = std::max(1, size.workers > 0 ? size.workers : os::DefaultWorkerCount());
  // While the workers compute a batch (rows y0 - r .. y0 + batch - 1 + r),
  // this thread writes the batch before and reads the rows of the next, and
  // the strict count needs the row before those.
  const int32_t slots = static_cast<int32_t>(std::min<int64_t>(int64_t{2} * r + int64_t{2} * batch + 1, h));
  kernel.Reserve(slots, w, workers);
  SquareCount square(size, size.strict ? slots : 0);
  std::vector<double> values(w);
  std::vector<uint8_t> valid(w);
  // Two of each: the batch being computed and the one written or prepared.
  const size_t blockedCells = size.strict ? static_cast<size_t>(batch) * w : static_cast<size_t>(w);
  std::vector<uint8_t> blocked[2] = {std::vector<uint8_t>(blockedCells, 0), std::vector<uint8_t>(blockedCells, 0)};
  std::vector<std::vector<float>> out[2] = {
      std::vector<std::vector<float>>(static_cast<size_t>(batch), std::vector<float>(w)),
      std::vector<std::vector<float>>(static_cast<size_t>(batch), std::vector<float>(w))};
  int32_t read = 0;  // input rows read so far
  auto readNext = [&] {
    const int32_t slot = read % slots;
    readRow(read, values, valid);
    kernel.TakeRow(slot, values.data(), valid.data());
    if (size.strict) square.Take(slot, valid);
    if (read > 0 && rowRead) rowRead();
    ++read;
  };
  // The rows of the batch from `top` read and its strict flags counted
  // into blocked[into].
  auto prepare = [&](int32_t top, int32_t into) {
    const int32_t rows = std::min(batch, h - top);
    while (read < h && read <= top + rows - 1 + r) readNext();
    if (size.strict)
      for (int32_t i = 0; i < rows; ++i) square.Block(top + i, &blocked[into][static_cast<size_t>(i) * w]);
  };
  // The same threads compute every batch.
  os::KeptWorkers pool(workers);
  std::vector<std::vector<int32_t>> slotOfRun(static_cast<size_t>(pool.Workers()), std::vector<int32_t>(runs.size()));
  prepare(0, 0);
  for (int32_t y0 = 0, b = 0; y0 < h; y0 += batch, b ^= 1) {
    const int32_t n = std::min(batch, h - y0);
    kernel.Prepare();
    const std::vector<int32_t> firsts = RowGroups(n, pool.Workers());
    pool.Run(
        static_cast<int64_t>(firsts.size()) - 1,
        [&](int64_t group, int32_t worker) {
          for (int32_t i = firsts[static_cast<size_t>(group)]; i < firsts[static_cast<size_t>(group) + 1]; ++i) {
            const int32_t y = y0 + i;
            auto& slotsOfRow = slotOfRun[static_cast<size_t>(worker)];
            for (size_t k = 0; k < runs.size(); ++k) {
              const int32_t row = y + runs[k].j;
              slotsOfRow[k] = row >= 0 && row < h ? row % slots : -1;
            }
            const uint8_t* rowBlocked = size.strict ? &blocked[b][static_cast<size_t>(i) * w] : blocked[b].data();
            auto& row = out[b][static_cast<size_t>(i)];
            kernel.ComputeRow(worker, slotsOfRow, rowBlocked, row.data());
            if (size.strict)
              for (int32_t x = 0; x < w; ++x)
                if (rowBlocked[x]) row[x] = kRasterToolNoData;
          }
        },
        [&] {
          // Meanwhile: the batch before written, the next one's rows read.
          if (y0 > 0)
            for (int32_t i = 0; i < batch; ++i) writeRow(y0 - batch + i, out[b ^ 1][static_cast<size_t>(i)]);
          if (y0 + batch < h) prepare(y0 + batch, b ^ 1);
        });
    if (y0 + batch >= h)
      for (int32_t i = 0; i < n; ++i) writeRow(y0 + i, out[b][static_cast<size_t>(i)]);
  }
}

}  // namespace quarnel
