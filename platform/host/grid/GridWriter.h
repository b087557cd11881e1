#pragma once
// Writer for single-band Arc/Info binary grids ("ESRI GRID"): a directory
// <folder>/<name>/ that GDAL's AIG driver reads back cell for cell. GDAL can
// read the format but not write it, so the bytes are produced here, with
// plain C++ and POSIX file calls.
//
// Rows arrive top row first. The writer keeps one block row (4 rows) in
// memory and streams finished blocks to the tile files, on a thread of its
// own while the next rows come (a failure to write is then reported by a
// later call). Everything is
// written into a hidden staging directory beside the target and moved under
// the grid's name only when Finish() succeeds, so a failure (or a writer
// destroyed before Finish) never leaves a half-written grid behind.
//
// Errors are host::Error:
//   5      invalid argument (sizes, cell sizes, row length, calls out of order)
//   20002  a dataset of that name already exists in the folder
//   20004  the folder cannot be written (missing, not a directory, no rights,
//          disk full, ...)
//   20012  a value the format cannot store (an integer cell equal to the
//          NoData sentinel -2147483647 or outside the 32-bit range, a float
//          cell beyond float32 or equal to -FLT_MAX), or a grid too large
//   20013  the name is not a valid ESRI GRID name

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace host::grid {

// What GDAL reports for a grid's NoData cells depends on the band type it
// derives from the statistics; these are the sentinels stored in the files.
inline constexpr int32_t kIntNoData = -2147483647;         // 0x80000001, not INT32_MIN
inline constexpr uint32_t kFloatNoDataBits = 0xFF7FFFFFu;  // -FLT_MAX

// Blocks per tile file; keeps each tile file near 1 GiB.
inline constexpr int32_t kMaxBlocksPerTile = 1 << 18;

// A directory under a grid's name that holds only this file is a name
// reserved for a grid still to be written: the writer replaces it.
inline constexpr const char* kPendingMarker = ".quarnel-pending";

enum class CellType { Float32, Int32 };

struct GridSpec {
  std::string folder;  // an existing, writable directory
  std::string name;    // [A-Za-z][A-Za-z0-9_]{0,12}
  int32_t cols = 0;
  int32_t rows = 0;
  double xMin = 0;  // left edge of the grid
  double yMin = 0;  // bottom edge of the grid
  double cellWidth = 0;
  double cellHeight = 0;  // positive
  CellType cellType = CellType::Float32;
  std::string esriWkt;  // the spatial reference as ESRI WKT; empty: no prj.adf
  // Lowered only by tests, to exercise grids of several tile files.
  int32_t maxBlocksPerTile = kMaxBlocksPerTile;
};

// Over the valid cells as stored (float cells after rounding to float32);
// population standard deviation; all zero when no cell is valid.
struct GridStatistics {
  int64_t validCount = 0;
  double minimum = 0;
  double maximum = 0;
  double mean = 0;
  double standardDeviation = 0;
};

class GridWriter {
 public:
  // Checks the name (20013), the sizes (5), the folder (20004) and that no
  // dataset of that name exists (20002, names compared case-insensitively),
  // then creates the staging directory.
  explicit GridWriter(GridSpec spec);
  // Removes the staging directory unless Finish() succeeded.
  ~GridWriter();
  GridWriter(const GridWriter&) = delete;
  GridWriter& operator=(const GridWriter&) = delete;

  // The next row from the top: cols values and cols valid flags (non-zero =
  // valid; an invalid cell's value is ignored; NaN is NoData). Any failure
  // removes the staging directory and the writer is spent.
  void WriteRow(std::span<const double> values, std::span<const uint8_t> valid);
  // The next row of a float grid's cells as stored (NaN is NoData), or of
  // an integer grid's (kIntNoData is NoData): what WriteRow of the same
  // values takes.
  void WriteRow(std::span<const float> cells);
  void WriteRow(std::span<const int32_t> cells);
  int32_t RowsWritten() const;

  // After the last row: completes the tile files, writes hdr.adf, dblbnd.adf,
  // sta.adf and prj.adf, and moves the grid under its name (replacing a
  // pending reservation). Removes an orphaned <name>.aux.xml and stale INFO
  // entries for the name first, so GDAL sees no statistics or attribute table
  // of an earlier grid. Returns the statistics written to sta.adf.
  GridStatistics Finish();

  // Gives up: removes the staging directory (a no-op after Finish).
  void Abort();

  const GridSpec& Spec() const;
  std::string Path() const;  // <folder>/<name>

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// [A-Za-z][A-Za-z0-9_]{0,12}
bool IsValidGridName(const std::string& name);

// A directory holding hdr.adf (any case) and a tile file whose name GDAL
// recognises (w0010??.adf / z0010??.adf, any case). Never throws.
bool IsGridDirectory(const std::string& path);

// Removes the grid <folder>/<name> completely: its directory, the sidecars
// <folder>/<name>.aux.xml and <folder>/<name>.clr, and its tables in
// <folder>/info (catalogue entries and their files); a grid under a hidden
// name (".name...", set aside) has no tables there. A missing grid is error
// 20001; a failure to remove is error 20004.
void DeleteGrid(const std::string& folder, const std::string& name);

}  // namespace host::grid
