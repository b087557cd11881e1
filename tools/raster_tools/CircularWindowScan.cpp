#include "tools/raster_tools/CircularWindowScan.h"

#include <algorithm>
#include <cmath>

#include "common/ErrorHandling.h"
#include "common/RasterToolRun.h"
#include "platform/host/analysis/Neighborhood.h"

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

// The strict rule for one output row: a cell is blocked unless all of its
// (2r+1) × (2r+1) square lies in the raster and holds values.
class SquareCount {
 public:
  SquareCount(const ScanSize& size, int32_t slots)
      : size_(size),
        invalid_(static_cast<size_t>(slots) * size.cols),
        column_(size.cols, 0),
        prefix_(size.cols + 1, 0) {}

  void Take(int32_t slot, const std::vector<uint8_t>& valid) {
    uint8_t* held = &invalid_[static_cast<size_t>(slot) * size_.cols];
    for (int32_t x = 0; x < size_.cols; ++x) held[x] = valid[x] ? 0 : 1;
    for (int32_t x = 0; x < size_.cols; ++x) column_[x] += held[x];
  }
  void Drop(int32_t slot) {
    const uint8_t* held = &invalid_[static_cast<size_t>(slot) * size_.cols];
    for (int32_t x = 0; x < size_.cols; ++x) column_[x] -= held[x];
  }
  // The held rows are exactly the rows of the window of output row y.
  void Block(int32_t y, std::vector<uint8_t>& blocked) {
    const int32_t r = size_.radius, w = size_.cols;
    if (y < r || y > size_.rows - 1 - r || w < 2 * r + 1) {
      std::fill(blocked.begin(), blocked.end(), 1);
      return;
    }
    for (int32_t x = 0; x < w; ++x) prefix_[x + 1] = prefix_[x] + column_[x];
    for (int32_t x = 0; x < w; ++x) blocked[x] = x < r || x > w - 1 - r || prefix_[x + r + 1] - prefix_[x - r] != 0;
  }

 private:
  ScanSize size_;
  std::vector<uint8_t> invalid_;
  std::vector<int32_t> column_;
  std::vector<int64_t> prefix_;
};

}  // namespace

void RunCircularWindowScan(const ScanSize& size, const std::vector<host::engine::RowRun>& runs, WindowKernel& kernel,
                           const std::function<void(int32_t row, std::vector<double>&, std::vector<uint8_t>&)>& readRow,
                           const std::function<void(int32_t row, const std::vector<float>&)>& writeRow,
                           const std::function<void()>& rowRead) {
  const int32_t r = size.radius, w = size.cols, h = size.rows;
  const int32_t slots = std::min(2 * r + 1, h);
  kernel.Reserve(slots, w);
  SquareCount square(size, size.strict ? slots : 0);
  std::vector<double> values(w);
  std::vector<uint8_t> valid(w);
  std::vector<uint8_t> blocked(w, 0);
  std::vector<float> out(w);
  std::vector<int32_t> slotOfRun(runs.size());
  int32_t read = 0;  // input rows read so far
  auto readNext = [&] {
    const int32_t slot = read % slots;
    if (size.strict && read >= slots) square.Drop(slot);
    readRow(read, values, valid);
    kernel.TakeRow(slot, values.data(), valid.data());
    if (size.strict) square.Take(slot, valid);
    if (read > 0 && rowRead) rowRead();
    ++read;
  };
  for (int32_t y = 0; y < h; ++y) {
    while (read < h && read <= y + r) readNext();
    for (size_t k = 0; k < runs.size(); ++k) {
      const int32_t row = y + runs[k].j;
      slotOfRun[k] = row >= 0 && row < h ? row % slots : -1;
    }
    if (size.strict) square.Block(y, blocked);
    kernel.ComputeRow(slotOfRun, blocked.data(), out.data());
    if (size.strict)
      for (int32_t x = 0; x < w; ++x)
        if (blocked[x]) out[x] = kRasterToolNoData;
    writeRow(y, out);
  }
}

}  // namespace quarnel
