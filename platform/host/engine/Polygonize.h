#pragma once
// Raster to polygons: the outlines of the 4-connected regions of equal value,
// built row by row so that only the rows at hand and the boundaries of the
// regions still open are held.

#include <cstdint>
#include <functional>
#include <vector>

namespace host::engine {

// A corner of the cell grid: grid line col (0..cols) from the left, grid line
// row (0..rows) from the top.
struct GridCorner {
  int32_t col = 0;
  int32_t row = 0;
  bool operator==(const GridCorner& other) const { return col == other.col && row == other.row; }
};

// One region: its rings along cell edges, each closed (first corner == last)
// and without collinear corners. rings[0] is the outline, clockwise on the
// map; its holes follow, anticlockwise. Rings may touch at single corners
// (where cells of the region or of a hole meet only diagonally) but never
// cross, so each region is a valid polygon.
struct RegionOutline {
  double value = 0.0;
  int64_t firstCell = 0;  // row-major index of the region's first cell
  std::vector<std::vector<GridCorner>> rings;
};

class Polygonizer {
 public:
  // Receives each region once it is complete: after the row below its last
  // row, or at Finish. Regions completed by the same row arrive in the order
  // of their first cells.
  using Sink = std::function<void(RegionOutline&)>;

  Polygonizer(int32_t cols, Sink sink);
  ~Polygonizer();
  Polygonizer(const Polygonizer&) = delete;
  Polygonizer& operator=(const Polygonizer&) = delete;

  // The next row from the top: cols values, a cell takes part where valid != 0.
  void AddRow(const double* values, const uint8_t* valid);
  // Completes every region still open. No row may follow.
  void Finish();

  // Regions with cells in the last row added (for tests of the streaming).
  int64_t OpenRegions() const;

 private:
  struct Edge {
    GridCorner from, to;
  };
  struct Region {
    int32_t parent = 0;
    int32_t stamp = -1;
    double value = 0.0;
    int64_t firstCell = 0;
    std::vector<Edge> edges;
  };

  int32_t NewRegion(double value, int64_t firstCell);
  int32_t Find(int32_t id);
  int32_t Union(int32_t a, int32_t b);
  void Step(const double* values, const uint8_t* valid);
  void Emit(Region& region);
  void Release(int32_t id);

  int32_t cols_;
  int32_t row_ = 0;
  bool finished_ = false;
  Sink sink_;
  std::vector<double> prevValues_;
  std::vector<int32_t> prevLabels_;  // region of each cell of the last row, -1 for none
  std::vector<int32_t> labels_;
  std::vector<Region> regions_;
  std::vector<int32_t> freeIds_;
  std::vector<int32_t> mergedIds_;  // regions merged into others during the current row
  std::vector<int32_t> completed_;
};

}  // namespace host::engine
