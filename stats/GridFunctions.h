#pragma once
// Raster values at map points for the statistics and Mahalanobis tools: the
// cell size of a raster, the value of the cell under each point, and the
// value interpolated bilinearly between the four nearest cell centres.
//
// Each sampler returns one element per point, in point order: the value as
// a Double, or Null where the point lies outside the raster (or, bilinear,
// in the half-cell band along its border) or a cell it needs holds no
// number (NoData, or any not-a-number value). After a reported error it
// returns no array. Rasters of any size are sampled (32-bit indexes).

#include <cstdint>
#include <memory>

#include <string>

#include "platform/host/Arrays.h"
#include "platform/host/Variant.h"
#include "platform/os/DateTime.h"

namespace host {
class Raster;
class PointCollection;
class StatusBar;
class StepProgressor;
}  // namespace host

namespace quarnel {

class SamplingMeter;

// Extent width / column count, extent height / row count; 0 after a
// reported error.
double ReturnPixelWidth(const std::shared_ptr<host::Raster>& raster);
double ReturnPixelHeight(const std::shared_ptr<host::Raster>& raster);
double ReturnCellSize(const std::shared_ptr<host::Raster>& raster);

// True for a numeric value that is not a number; never throws.
bool IsCellNaN(const host::Variant& value);

// The value of the cell under each point (edges of the extent included).
std::shared_ptr<host::VariantArray> CellValues2(const std::shared_ptr<host::PointCollection>& points,
                                                const std::shared_ptr<host::Raster>& raster, int32_t bandIndex);

// Bilinear interpolation between the centres of the four nearest cells.
std::shared_ptr<host::VariantArray> CellValues4CellInterp(const std::shared_ptr<host::PointCollection>& points,
                                                          const std::shared_ptr<host::Raster>& raster,
                                                          int32_t bandIndex);

// The samplers with progress and Stop for the statistics tools. `meter` is
// the running two-bar meter (the extension's ProgressMeterForm), or nullptr
// when none runs. With a meter, the step counter is raised before every
// point and the meter updated when the fraction (rounded to 3 decimals) has
// grown or a second has passed; Stop sets `cancelled`, writes the cancel note
// into `reportText` and returns no array. Without a meter they behave as the
// plain samplers and leave the counters alone.
using ProgressSampler = std::shared_ptr<host::VariantArray>(
    const std::shared_ptr<host::PointCollection>& points, const std::shared_ptr<host::Raster>& raster,
    SamplingMeter* meter, int32_t& stepCounter, int32_t stepTotal, double& lastFraction, bool& cancelled,
    std::string& reportText, const std::shared_ptr<host::StatusBar>& statusBar,
    const std::shared_ptr<host::StepProgressor>& progressBar, const os::DateTime& jobStart, int32_t stepNumber,
    int32_t bandIndex);

// The cell under each point.
ProgressSampler CellValues2_Mahal;
// The same from the whole raster read in one block (for small rasters and
// many points).
ProgressSampler CellValues_Mahal;
// Bilinear interpolation.
ProgressSampler CellValues4CellInterp_Mahal;

}  // namespace quarnel
