#pragma once
// The density and Shannon index of one window, cell by cell over the
// (2r+1) × (2r+1) square as the tools define them. The scans compute whole
// rows faster (DensityKernel, ShannonKernel) and must give exactly these
// values; these are the definition they are held to.

#include <cstdint>
#include <optional>
#include <vector>

namespace quarnel {

// A window: tables of (2r+1)² cells indexed by column offset, then row
// offset (index = column * side + row), the centre at (r, r).
struct WindowTables {
  int32_t side = 0;                           // 2r + 1
  std::vector<std::optional<double>> values;  // empty: Null
  std::vector<uint8_t> kernel;                // 1: in the circle
  std::vector<uint8_t> valid;                 // 1: the cell counts
};

// The circle of radius r: cell (i, j) is in when (r - i)² + (r - j)² ≤ r².
std::vector<uint8_t> CircleKernel(int32_t radius);

// The smallest whole number ≥ 0 that is none of the targets: what a cell
// without a value holds, so that it counts and never matches.
double NullSubstitute(const std::vector<double>& targets);

// Matching over counted cells, not rounded; 0 without a counted cell. With
// `strict` an invalid cell of the square sets `noData` and gives 0.
double CalcDensityFromArray(const WindowTables& window, bool& noData, bool strict, const std::vector<double>& targets);

// -Σ p ln p over the distinct values of the counted cells, in the order
// they were first met; 0 without a counted cell (noData stays set under
// the strict rule).
double CalcShannonFromArray2(const WindowTables& window, bool& noData, bool strict);

// One more occurrence of value: its count grows, or it is appended with 1.
void ShannonCounter(std::vector<double>& values, std::vector<int32_t>& counts, double value);

}  // namespace quarnel
