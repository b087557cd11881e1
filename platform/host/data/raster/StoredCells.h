#pragma once
// A band's cells as a save stores them: converted to the pixel type and
// checked on the engine's workers, band by band, then summed in row order on
// the saving thread.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/RasterSaving.h"
#include "platform/host/data/raster/StatsAccumulator.h"
#include "platform/host/engine/Node.h"

namespace host {

// How a band's cells are stored: the pixel type, the NoData value its
// invalid cells get, and the format (whose name a refusal gives; JPEG and
// JPEG 2000 refuse a valid cell equal to NoData). The cells are of the
// pixel type and hold its range, unless the format keeps cells of its own
// (an ESRI GRID's 32-bit integers or floats, whatever the type).
struct CellStore {
  CellStore(int32_t type, double noData, std::string key)
      : type(type), noData(noData), key(std::move(key)), cells(type), range(RangeOfPixelType(type)) {}
  int32_t type;
  double noData;
  std::string key;
  // The pixel type whose cells hold the values, and the values a valid cell
  // may take (any other is error 20012, naming `type`).
  int32_t cells;
  PixelRange range;
};

// A value as the pixel type holds it (rounded to a float or an integer).
double StoredValue(int32_t type, double v);
// Error 20012: the format cannot store the type's cells (or a cell).
[[noreturn]] void CannotStore(const std::string& key, int32_t type);

// Rows [r0, r1) of a band as stored: every cell in the pixel type, NoData in
// the invalid ones (so a cell is valid when it is neither NoData nor NaN),
// and what of their statistics does not depend on the order of the cells.
struct StoredRows : ValueRun {
  int32_t r0 = 0;
  int32_t r1 = 0;
  engine::CellVector<unsigned char> cells;
  // A valid cell was stored as another value or as NoData.
  bool changed = false;
};

// Converts a band's rows. A valid cell the type cannot hold is error 20012.
StoredRows StoreRows(const engine::Tile& rows, const CellStore& store);

// The statistics of a band's stored cells, summed in row order as
// ComputeBandStatistics finds them in the saved band.
struct StoredSums {
  explicit StoredSums(bool integer) : sums(integer, true) {}
  StatsAccumulator sums;
  // A valid cell was stored as another value or as NoData.
  bool changed = false;
  // The next rows in row order.
  void Add(const StoredRows& rows, const CellStore& store);
};

// Hands the band's rows as stored to `inOrder`, in row order, as the dataset
// streams them (RasterDataset::StreamRows). The rows are stored on the
// workers, in parallel: each holds its strip's stored copy beside the tiles
// it goes on with until the strip's turn comes.
void ForEachStoredRows(const BandSource& source, const CellStore& store,
                       const std::function<void(StoredRows& rows)>& inOrder);

}  // namespace host
