#pragma once
// The pieces of the common-projection stage: the sample points of a point
// layer in the target spatial reference, the common cell size of polygon
// variables and the raster each variable is sampled from.

#include <memory>
#include <vector>

#include "tools/mahalanobis/shared/WizardRecords.h"

namespace host {
class FeatureLayer;
class PointCollection;
class RasterDataset;
class SpatialReference;
}  // namespace host

namespace quarnel {

// What a run does to the records before the common projection: a raster
// variable chosen as one band of a multi-band layer gets, in its record, a
// new raster holding that band alone.
void ReplaceBandsByRasters(MahalVariableList& variables);

// Every point of the layer's feature class (useAll) or of its selection, in
// cursor order, empty shapes left out, projected into `target` where they
// lie in another spatial reference.
std::shared_ptr<host::PointCollection> CollectSamplePoints(const std::shared_ptr<host::FeatureLayer>& layer,
                                                           bool useAll,
                                                           const std::shared_ptr<host::SpatialReference>& target);

// The cell size a first variable that is a polygon layer is rasterised at
// (the mean of the first variable's cell width and height when it is a
// raster): what a new raster-analysis environment reports (0: the
// rasteriser's own default).
double CommonCellSize(const MahalVariableRecord& first);

// A raster variable: sampled from its band's own dataset when that lies in
// `target`, else from the band projected into `target` (bilinear).
void PrepareRasterVariable(MahalVariableRecord& variable, const std::shared_ptr<host::SpatialReference>& target);

// A polygon variable: its field rasterised into a new GRID "MahalVar",
// "MahalVar_2", ... in the session's temporary folder, from a copy of its
// features projected into `target` where they lie in another spatial
// reference. On the cells of `analysisGrid` (its cell width and height,
// snapped to its cell lines, over the layer's extent) when one is given,
// else at `cellSize` over the layer's extent.
void PreparePolygonVariable(MahalVariableRecord& variable, const std::shared_ptr<host::SpatialReference>& target,
                            double cellSize, const std::shared_ptr<host::RasterDataset>& analysisGrid);

}  // namespace quarnel
