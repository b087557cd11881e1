/*
 * Reprojects rasters and brings them onto the analysis grid by building engine nodes. ProjectFast
 * lets the engine suggest a grid in the target reference, whereas Resample uses the environment's
 * output grid.
 */
#include "platform/host/analysis/TransformationOperator.h"

#include <ogr_spatialref.h>

#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/engine/Warp.h"

namespace host {

std::shared_ptr<Raster> TransformationOperator::ProjectFast(const std::shared_ptr<Object>& geodataset,
                                                            const std::shared_ptr<SpatialReference>& sr,
                                                            int32_t resample, const Variant& cellSize) {
  if (resample < 0 || resample > 2)
    throw Error(err::InvalidArgument, ClassName(), "Unknown resampling method " + std::to_string(resample));
  if (!sr) throw Error(err::ObjectNotSet, ClassName(), "No output spatial reference");
  const engine::NodePtr in = NodeOf(geodataset);
  const std::string wkt = sr->ExportToWkt();
  // An input without a spatial reference cannot be compared, so it goes on to the warp.
  if (!in->Grid().SR.empty()) {
    OGRSpatialReference current;
    if (current.importFromWkt(in->Grid().SR.c_str()) == OGRERR_NONE && current.IsSame(&sr->Ogr())) {
      // The input comes back in the most direct form it offers: itself, the dataset's default
      // raster, or its node wrapped anew. The cell size is not looked at on this path.
      if (auto raster = TryQuery<Raster>(geodataset)) return raster;
      if (auto dataset = TryQuery<RasterDataset>(geodataset)) return dataset->CreateDefaultRaster();
      return MakeEngineResult(in);
    }
  }
  // 0 tells SuggestWarpGrid that no cell size was requested.
  const double cell = cellSize.IsNumeric() ? cellSize.ToDouble() : 0.0;
  const engine::GridSpec grid = engine::SuggestWarpGrid(in, wkt, cell);
  return Result(engine::MakeWarp(in, grid, static_cast<engine::WarpResample>(resample)));
}

std::shared_ptr<Raster> TransformationOperator::Resample(const std::shared_ptr<Object>& geodataset) {
  const engine::NodePtr in = NodeOf(geodataset);
  return Result(Align(in, OutputGrid({in})));
}

}  // namespace host
