// The ESRI GRID writer: the band's cells, stored as the grid holds them,
// go row by row to the grid writer of this platform (GDAL reads the format
// but cannot write it); GDAL then adds the statistics and value table to
// the grid's .aux.xml.

#include <gdal_priv.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/raster/EqualBinSpill.h"
#include "platform/host/data/raster/KnownStatistics.h"
#include "platform/host/data/raster/SaveWriter.h"
#include "platform/host/data/raster/SavedBands.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/grid/GridWriter.h"
#include "platform/os/InTurnWorker.h"

namespace host {

namespace {

// A Double band is stored as 32-bit floats.
constexpr SaveFormat kGridFormats[] = {
    {"GRID", "AIG", kEveryPixelType},
};

// How a grid stores a band's cells, whatever its pixel type: as 32-bit
// integers within +-2147483646 (-2147483647 is the grid's NoData), or as
// 32-bit floats of any value, infinities too (NaN its NoData, as the copy
// for the equal bins keeps it). A value beyond is error 20012 naming the
// band's type; a float the grid refuses (-FLT_MAX) the grid writer's own.
CellStore GridCellStore(int32_t type) {
  CellStore store(type, std::numeric_limits<double>::quiet_NaN(), "GRID");
  if (IsIntegerPixelType(type)) {
    store.noData = grid::kIntNoData;
    store.cells = pixel_type::S32;
    store.range = {-2147483646.0, 2147483646.0};
  } else {
    store.cells = pixel_type::Float;
    store.range = {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  }
  return store;
}

grid::GridSpec GridSpecOf(const SavePlan& plan) {
  const RasterGrid& g = plan.grid;
  grid::GridSpec spec;
  spec.folder = plan.folder;
  spec.name = plan.name;
  spec.cols = g.cols;
  spec.rows = g.rows;
  spec.xMin = g.xMin;
  spec.yMin = g.yMax - g.rows * g.cellY;
  spec.cellWidth = g.cellX;
  spec.cellHeight = g.cellY;
  spec.cellType = IsIntegerPixelType(plan.type) ? grid::CellType::Int32 : grid::CellType::Float32;
  if (g.sr) spec.esriWkt = g.sr->ExportToEsriWkt();
  return spec;
}

// The stored rows to the grid writer, one row after another.
void WriteGridRows(grid::GridWriter& writer, const StoredRows& rows, bool integer, size_t cols) {
  for (int32_t r = rows.r0; r < rows.r1; ++r) {
    const size_t first = static_cast<size_t>(r - rows.r0) * cols;
    if (integer)
      writer.WriteRow(std::span(reinterpret_cast<const int32_t*>(rows.cells.data()) + first, cols));
    else
      writer.WriteRow(std::span(reinterpret_cast<const float*>(rows.cells.data()) + first, cols));
  }
}

// The band's cells written as a grid, and summed; `known`: their statistics
// with the equal bins of a float grid, when they were counted on the way.
// The rows are stored on the engine's workers, then summed on one thread
// and written on another, each in row order, while the next rows are read
// and stored: the sums and the grid's own statistics keep their bits only
// in row order, and the three steps in turn took three times as long (the
// storing, on the saving thread alone, was the longest).
StoredSums WriteGridCells(const SavePlan& plan, std::optional<StatsResult>& known) {
  grid::GridWriter writer(GridSpecOf(plan));
  const bool integer = IsIntegerPixelType(plan.type);
  const CellStore store = GridCellStore(plan.type);
  const size_t cols = static_cast<size_t>(plan.grid.cols);
  StoredSums acc(integer);
  // A float grid's cells as written (invalid ones NaN), for its equal bins.
  std::optional<EqualBinSpill> spill;
  if (!integer && !HistogramKnown(plan.bands[0]))
    spill.emplace(SessionTempWorkspace()->PathName(), static_cast<uint64_t>(cols) * plan.grid.rows);
  // (Last, so they are done before what they use goes. One piece each at a
  // time: the next rows wait with the caller, and no more are held.)
  os::InTurnWorker summing(1), writing(1);
  const auto writeRows = [&](StoredRows& stored) {
    auto rows = std::make_shared<StoredRows>(std::move(stored));
    // Both steps hold the rows; the last one done hands the cells on.
    auto left = std::make_shared<std::atomic<int>>(2);
    const auto done = [&spill, rows, left] {
      if (left->fetch_sub(1) == 1 && spill) spill->Add(std::move(rows->cells), -FLT_MAX);
    };
    writing.Hand([&, rows, done] {
      WriteGridRows(writer, *rows, integer, cols);
      done();
    });
    summing.Hand([&, rows, done] {
      acc.Add(*rows, store);
      done();
    });
  };
  try {
    ForEachStoredRows(plan.bands[0], store, writeRows);
  } catch (...) {
    // An earlier row's refusal by the writer comes first, as it would have
    // in turn.
    writing.Wait();
    throw;
  }
  writing.Wait();
  summing.Wait();
  writer.Finish();
  // The grid holds exactly the cells summed (the writer refuses a valid
  // cell it would read back as NoData): a read of it finds the same
  // statistics, an integer grid's histogram of its values, and a float
  // grid's equal bins counted from the copy.
  const bool finite = std::isfinite(acc.sums.Minimum()) && std::isfinite(acc.sums.Maximum());
  if (integer)
    known = acc.sums.Result();
  else if (spill && finite)
    if (auto bins = spill->Bins(acc.sums.Result())) known = acc.sums.Result(*bins);
  return acc;
}

// A grid this save wrote and cannot finish: gone again, with its sidecars.
void RemoveGridQuietly(const std::string& folder, const std::string& name) noexcept {
  try {
    grid::DeleteGrid(folder, name);
  } catch (...) {
    // The error that ended the save is the one to report.
  }
}

// The statistics and the value table go into the grid's .aux.xml as it
// closes; GDAL reports a failure to write it (a full disk) only as a
// warning, and a grid without them is no finished save.
void StoreGridStatistics(const SavePlan& plan, const StoredSums& acc) {
  CplCapture capture;
  GDALDataset* ds = GDALDataset::Open(plan.path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  if (!ds) {
    RemoveGridQuietly(plan.folder, plan.name);
    ThrowError(err::WriteFailed, "RasterDataset", "Cannot read back '" + plan.path + "'", &capture);
  }
  StoreStatistics(ds, {acc}, IsIntegerPixelType(plan.type));
  GDALClose(ds);
  if (capture.HadFailure() || capture.HadSidecarFailure()) {
    RemoveGridQuietly(plan.folder, plan.name);
    ThrowError(err::WriteFailed, "RasterDataset", "Cannot write '" + plan.path + ".aux.xml'", &capture);
  }
}

void WriteGrid(const SavePlan& plan, const SaveFormat&) {
  if (plan.bands.size() != 1) throw Error(err::InvalidArgument, "RasterDataset", "An ESRI GRID holds one band");
  std::optional<StatsResult> known;
  const StoredSums acc = WriteGridCells(plan, known);
  StoreGridStatistics(plan, acc);
  if (known) RememberStatistics(plan.path, 0, *known);
}

}  // namespace

const SaveWriter& GridSaveWriter() {
  static const SaveWriter writer{"ESRI GRID", kGridFormats, WriteGrid};
  return writer;
}

}  // namespace host
