#pragma once
// Pass 1 of the export: the template, the rasters and the rasterised feature
// rows brought onto the template's grid and assembled into one band stack,
// and the temporary grids the feature rows pass through.

#include <memory>
#include <string>
#include <vector>

#include "common/TemporaryGrids.h"

namespace host {
class Raster;
class RasterDataset;
}  // namespace host

namespace quarnel {

class ExportProgress;
struct ExportRequest;

using ExportTemporaries = TemporaryGrids;

// The aligned bands, in the same order twice over. `cells`, which the cell
// pass reads, holds each raster's cells unchanged: its own pixel type, the
// extremes of that type included (an Int32 -2147483648, a UInt32
// 4294967295, a float's lowest), which map algebra keeps for NoData.
// `combined`, the "Combined" layer, holds them as map algebra gives them.
// The template and the feature rows are the same bands in both. noData:
// for each band of `cells`, the NoData value its source declares, NaN when
// it declares none (and for the template, whose value is never compared).
struct ExportBandStacks {
  std::shared_ptr<host::Raster> cells;
  std::shared_ptr<host::Raster> combined;
  std::vector<double> noData;
};

// Phases 4 to 7. progress reports steps 2 to N (step 1 is the caller's);
// a Stop ends the building by ExportStopped.
ExportBandStacks BuildBandStack(const ExportRequest& request, const std::string& folder, ExportTemporaries& temporaries,
                                ExportProgress& progress);

// Whether the template's cells are read as floating point (else integers).
bool IsFloatTemplate(const ExportRequest& request);

}  // namespace quarnel
