#pragma once
// What the save writers share: making a GDAL dataset for a save, streaming
// the bands into it, and storing the statistics of the cells it holds.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterSaving.h"
#include "platform/host/data/raster/StoredCells.h"

class GDALDataset;

namespace host {

// A GDAL dataset for a save's bands (`bands` of `type`, on `grid`, each
// band's NoData set). Error 20004 when the driver cannot make it; a file
// it began is discarded.
GDALDataset* CreateSavedDataset(const std::string& driver, const std::string& path, const RasterGrid& grid,
                                int32_t bands, int32_t type, const std::vector<double>& noData,
                                const std::vector<std::string>& options);
// A tiled GeoTIFF's creation options (deflated on all workers: `compressed`).
std::vector<std::string> TiffOptions(int32_t type, bool compressed);

// The source's equal bins are known and go with its cells (see
// TiledGdalWriter).
bool HistogramKnown(const BandSource& source);

// Writes every band of the source into an open GDAL dataset; returns
// per-band sums. The cells are stored (converted and checked) by the
// engine's workers; this thread only sums them in row order and gathers them
// into block rows, which a writer thread hands to GDAL while the next rows
// are computed.
// `equalBins`: the equal bins of each float band as well, counted on the way
// where they are not known already (left empty where the count failed).
std::vector<StoredSums> StreamInto(const std::vector<BandSource>& bands, int32_t type, GDALDataset* out,
                                   const std::vector<double>& noData, const std::string& key,
                                   std::vector<std::vector<uint64_t>>* equalBins = nullptr);

// The statistics into the dataset's bands; an integer band's values counted
// one by one also give its histogram (when they span fewer than 65536) and
// its value attribute table.
void StoreStatistics(GDALDataset* ds, const std::vector<StoredSums>& acc, bool integer);

}  // namespace host
