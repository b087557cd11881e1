/*
 * Computes the density and Shannon index of one window straight from its cells. Both measures go
 * through VisitCountedCells, which applies the valid, circle and null tests in one place and
 * passes each counted value to a callback: one tallies target matches, the other builds a
 * histogram through ShannonCounter. The count it returns is the divisor, and -1 tells a strict
 * stop from an empty window.
 */
#include "tools/raster_tools/WindowFunctions.h"

#include <cmath>

#include "common/ErrorHandling.h"
#include "common/RasterToolRun.h"

namespace quarnel {
namespace {

// Hands `take` the value of each cell of the circle that counts, row by
// row, and returns how many there were; -1 (noData set) when the strict
// rule meets an invalid cell of the square first. noData stays set while no
// cell counts.
template <class Take>
int64_t VisitCountedCells(const WindowTables& window, bool& noData, bool strict, Take take) {
  noData = true;
  int64_t counted = 0;
  const int32_t side = window.side;
  for (int32_t i = 0; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) {
      // i is the column offset, so cells are met column by column; this order also fixes the order
      // of the Shannon terms.
      const size_t k = static_cast<size_t>(i) * side + j;
      // Tested before the circle, so under the strict rule an invalid corner outside the circle
      // also ends the visit.
      if (!window.valid.at(k)) {
        if (strict) {
          // An earlier counted cell may have cleared the flag.
          noData = true;
          return -1;
        }
        continue;
      }
      if (!window.kernel.at(k) || !window.values.at(k)) continue;
      ++counted;
      noData = false;
      take(*window.values[k]);
    }
  return counted;
}
}  // namespace

std::vector<uint8_t> CircleKernel(int32_t radius) {
  const int32_t side = 2 * radius + 1;
  std::vector<uint8_t> kernel(static_cast<size_t>(side) * side, 0);
  const int64_t r2 = int64_t{radius} * radius;
  for (int32_t i = 0; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) {
      // 64-bit squares cannot overflow here. For radius 1 a corner gives 1 + 1 > 1 and stays out,
      // leaving five cells.
      const int64_t di = radius - i, dj = radius - j;
      kernel[static_cast<size_t>(i) * side + j] = di * di + dj * dj <= r2 ? 1 : 0;
    }
  return kernel;
}

double NullSubstitute(const std::vector<double>& targets) {
  double candidate = 0;
  // Targets may be unsorted, so passes repeat until one finds no match: {1, 0} moves the candidate
  // to 1, then 2.
  for (bool met = true; met;) {
    met = false;
    for (double t : targets)
      if (t == candidate) {
        candidate += 1;
        met = true;
      }
  }
  return candidate;
}

double CalcDensityFromArray(const WindowTables& window, bool& noData, bool strict, const std::vector<double>& targets) {
  try {
    int64_t matching = 0;
    const int64_t counted = VisitCountedCells(window, noData, strict, [&](double value) {
      for (double t : targets)
        if (value == t) {
          ++matching;
          // A target listed twice still counts the cell once.
          break;
        }
    });
    return counted > 0 ? static_cast<double>(matching) / static_cast<double>(counted) : 0.0;
  } catch (...) {
    HandleProcedureError(false, "CalcDensityFromArray", kRasterToolFile);
  }
  return 0;
}

void ShannonCounter(std::vector<double>& values, std::vector<int32_t>& counts, double value) {
  try {
    for (size_t k = 0; k < values.size(); ++k)
      if (values[k] == value) {
        ++counts.at(k);
        return;
      }
    values.push_back(value);
    counts.push_back(1);
  } catch (...) {
    HandleProcedureError(true, "ShannonCounter", kRasterToolFile);
  }
}

double CalcShannonFromArray2(const WindowTables& window, bool& noData, bool strict) {
  try {
    std::vector<double> values;
    std::vector<int32_t> counts;
    const int64_t counted =
        VisitCountedCells(window, noData, strict, [&](double value) { ShannonCounter(values, counts, value); });
    if (counted < 0) return 0;
    if (counted == 0) {
      if (!strict) noData = false;
      return 0;
    }
    double sum = 0;
    for (int32_t n : counts) {
      // Counts start at 1, so p > 0 and the logarithm is finite; counts 3 and 1 give about 0.562.
      const double p = static_cast<double>(n) / static_cast<double>(counted);
      sum += std::log(p) * p;
    }
    return -sum;
  } catch (...) {
    HandleProcedureError(false, "CalcShannonFromArray2", kRasterToolFile);
  }
  return 0;
}

}  // namespace quarnel
