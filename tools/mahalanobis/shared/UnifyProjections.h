#pragma once
// The first stage of the statistics jobs: the sample source and every
// variable are brought into the spatial reference of the first variable, and
// each polygon variable becomes a raster of its field ("MahalVar", "MahalVar_2",
// ... in the session's temporary folder) at one cell size for all.

#include <memory>
#include <optional>

#include "tools/mahalanobis/shared/MahalProgress.h"
#include "tools/mahalanobis/shared/WizardRecords.h"

namespace host {
class Application;
class FeatureLayer;
class PointCollection;
class RasterDataset;
class SpatialReference;
}  // namespace host

namespace quarnel {

// The sample source as a job describes it: a point layer (all its points or
// its selected ones) or a raster category.
struct SampleSourceItem {
  std::shared_ptr<host::FeatureLayer> PointLayer;
  bool UseAllPoints = true;
  std::shared_ptr<RasterRegionRecord> Region;

  static SampleSourceItem FromPoints(const PointSourceRecord& points);
  static SampleSourceItem FromRegion(std::shared_ptr<RasterRegionRecord> region);
};

// The sample source and the spatial reference once the stage has run.
struct UnifiedSources {
  // Sample points: every (or every selected) non-empty point of the layer.
  std::shared_ptr<host::PointCollection> Points;
  // A raster category: the region raster, valid on the category's cells
  // only (1, or 0 where the category's value is 0).
  std::shared_ptr<host::RasterDataset> Region;
  // The first variable's spatial reference (possibly none).
  std::shared_ptr<host::SpatialReference> SpatialReference;
};

// Runs the two main steps "Setting Source Data Projection..." and "Setting
// Input Data Projection..."; `source` may be null (a job whose statistics
// come from tables). Rewrites every record of `variables` in place (see
// MahalVariableRecord::Prepared...): a raster in the first variable's
// spatial reference is sampled where it is, any other raster is projected
// (bilinear); the category mask is projected by nearest neighbour. Nothing
// after a stop (records prepared so far stay rewritten). Errors go on to the
// caller; rasters already written stay.
std::optional<UnifiedSources> UnifyProjections(const SampleSourceItem* source, MahalVariableList& variables,
                                               const std::shared_ptr<host::Application>& application,
                                               clsExtension& extension, MahalProgress& progress);

}  // namespace quarnel
