#pragma once
// Pass 1 of the export: the template, the rasters and the rasterised feature
// rows brought onto the template's grid and assembled into one band stack,
// and the temporary grids the feature rows pass through.

#include <memory>
#include <string>

#include "common/TemporaryGrids.h"

namespace host {
class Raster;
class RasterDataset;
}  // namespace host

namespace quarnel {

class ExportProgress;
struct ExportRequest;

using ExportTemporaries = TemporaryGrids;

// Phases 4 to 7. progress reports steps 2 to N (step 1 is the caller's);
// a Stop ends the building by ExportStopped.
std::shared_ptr<host::Raster> BuildBandStack(const ExportRequest& request, const std::string& folder,
                                             ExportTemporaries& temporaries, ExportProgress& progress);

// Whether the template's cells are read as floating point (else integers).
bool IsFloatTemplate(const ExportRequest& request);

}  // namespace quarnel
