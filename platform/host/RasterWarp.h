#pragma once
// Reprojection and resampling of a raster band onto a given grid through the
// GDAL warper.

#include <cstdint>
#include <memory>

#include "platform/host/RasterDataset.h"

namespace host {

// Band `band` of `source` resampled onto `grid` (cells of the grid's spatial
// reference; the source's when the grid has none): 0 nearest neighbour,
// 1 bilinear, 2 cubic. Source NoData cells stay NoData. The result is a
// temporary single-band dataset in the session temp folder.
std::shared_ptr<RasterDataset> WarpToGrid(const std::shared_ptr<RasterDataset>& source, int32_t band,
                                          const RasterGrid& grid, int32_t resample = 0);

}  // namespace host
