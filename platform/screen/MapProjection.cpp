/*
 * Carries points, boxes and geometries between a layer's spatial reference and the map's through
 * OGR transformations. A LayerProjection holds a transformation for each direction or none at all,
 * and with none the coordinates pass through unchanged. That happens both when no projection is
 * needed and when none can be found, so code that places a layer has to check for the second case
 * first. GDAL's error messages are silenced around each transformation, and failure is told by the
 * results instead.
 */
#include "platform/screen/MapProjection.h"

#include <cpl_error.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <algorithm>

#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/Raster.h"

namespace screen {

namespace {

// Points along each edge when a box is carried into another reference: a
// projected box's edges are curves in the other.
constexpr int kEdgePoints = 21;

// A missing or unknown reference fails this test, and its layer is then drawn as its coordinates
// stand.
bool Projectable(const std::shared_ptr<host::SpatialReference>& sr) {
  return sr && !host::TryQuery<host::UnknownCoordinateSystem>(sr);
}

std::unique_ptr<OGRCoordinateTransformation> Transformation(const host::SpatialReference& from,
                                                            const host::SpatialReference& to) {
  // A reference pair PROJ cannot join leaves the layer as it stands; the
  // failure is not the user's to read on every redraw.
  CPLPushErrorHandler(CPLQuietErrorHandler);
  // Null when no transformation can be made; the LayerProjection constructor turns that into
  // unjoined_.
  std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&from.Ogr(), &to.Ogr()));
  CPLPopErrorHandler();
  return ct;
}

std::optional<Box> Carry(OGRCoordinateTransformation* ct, const Box& box) {
  if (!ct) return box;
  Box out;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  const int ok = ct->TransformBounds(box.xmin, box.ymin, box.xmax, box.ymax, &out.xmin, &out.ymin, &out.xmax, &out.ymax,
                                     kEdgePoints);
  CPLPopErrorHandler();
  // The comparisons are negated so that NaN bounds are refused too, as any comparison with NaN is
  // false. A box running from xmin 170 to xmax -170 is likewise refused.
  if (!ok || !(out.xmax >= out.xmin) || !(out.ymax >= out.ymin)) return std::nullopt;
  return out;
}

bool Carry(OGRCoordinateTransformation* ct, OGRGeometry& geometry) {
  if (!ct) return true;
  CPLPushErrorHandler(CPLQuietErrorHandler);
  // Works in place: on success the caller's own geometry holds the new coordinates.
  const bool ok = geometry.transform(ct) == OGRERR_NONE;
  CPLPopErrorHandler();
  return ok;
}

}  // namespace

// A default Box is the point 0, 0 and not an empty box, so including into one would pull the
// origin in.
void Box::Include(const Box& other) {
  xmin = std::min(xmin, other.xmin);
  ymin = std::min(ymin, other.ymin);
  xmax = std::max(xmax, other.xmax);
  ymax = std::max(ymax, other.ymax);
}

LayerProjection::LayerProjection(const std::shared_ptr<host::SpatialReference>& layer,
                                 const std::shared_ptr<host::SpatialReference>& map) {
  // No transformation is made for equal references or when either is unknown; unjoined_ stays
  // false, and the layer counts as placeable.
  if (!Projectable(layer) || !Projectable(map) || layer->IsEqual(*map)) return;
  toMap_ = Transformation(*layer, *map);
  toLayer_ = Transformation(*map, *layer);
  // Both directions are needed, for drawing and for going back from the map to the layer. If one
  // is missing the other is dropped too, so the pair is either complete or empty. Identity() is
  // then true as well, and only unjoined_ tells the two cases apart.
  if (!toMap_ || !toLayer_) {
    toMap_.reset();
    toLayer_.reset();
    unjoined_ = true;
  }
}

LayerProjection::LayerProjection(const host::Layer& layer, const host::Map& map)
    : LayerProjection(LayerSpatialReference(layer), map.SpatialReference()) {}

// Defined here because the header only declares OGRCoordinateTransformation, and unique_ptr needs
// the full type to delete it.
LayerProjection::~LayerProjection() = default;

namespace {

// Points a transformation cannot carry are marked in ok, not reported: a view
// edge beyond a projection's domain is ordinary while panning.
void TransformQuietly(const std::unique_ptr<OGRCoordinateTransformation>& t, int n, double* x, double* y, int* ok) {
  if (!t) {
    // Without a transformation the points stay as they are and each is marked as good.
    std::fill(ok, ok + n, TRUE);
    return;
  }
  CPLPushErrorHandler(CPLQuietErrorHandler);
  t->Transform(n, x, y, nullptr, ok);
  CPLPopErrorHandler();
}

}  // namespace

void LayerProjection::ToMap(int n, double* x, double* y, int* ok) const { TransformQuietly(toMap_, n, x, y, ok); }

void LayerProjection::ToLayer(int n, double* x, double* y, int* ok) const { TransformQuietly(toLayer_, n, x, y, ok); }

std::optional<Box> LayerProjection::BoxToMap(const Box& box) const { return Carry(toMap_.get(), box); }
std::optional<Box> LayerProjection::BoxToLayer(const Box& box) const { return Carry(toLayer_.get(), box); }
bool LayerProjection::GeometryToMap(OGRGeometry& geometry) const { return Carry(toMap_.get(), geometry); }
bool LayerProjection::GeometryToLayer(OGRGeometry& geometry) const { return Carry(toLayer_.get(), geometry); }

std::shared_ptr<host::SpatialReference> LayerSpatialReference(const host::Layer& layer) {
  if (!layer.Valid()) return nullptr;
  if (const auto* raster = dynamic_cast<const host::RasterLayer*>(&layer); raster && raster->Raster())
    return raster->Raster()->SpatialReference();
  if (const auto* feature = dynamic_cast<const host::FeatureLayer*>(&layer); feature && feature->FeatureClass())
    return feature->FeatureClass()->SpatialReference();
  // Layers of other kinds, such as groups, have no reference here, so they never count as
  // unplaceable.
  return nullptr;
}

std::optional<Box> LayerBoxInMap(const host::Layer& layer, const host::Map& map) {
  Box own;
  if (!layer.ExtentOf(own.xmin, own.ymin, own.xmax, own.ymax)) return std::nullopt;
  const LayerProjection projection(layer, map);
  // Has to come before BoxToMap, which would return the layer's own numbers as if they were map
  // coordinates.
  if (projection.Unjoined()) return std::nullopt;
  return projection.BoxToMap(own);
}

bool Unplaceable(const host::Layer& layer, const host::Map& map) {
  return layer.Valid() && LayerProjection(layer, map).Unjoined();
}

std::string UnplaceableNote(const host::Layer& layer) {
  const auto sr = LayerSpatialReference(layer);
  return layer.Name() + " is not drawn: its spatial reference (" + (sr ? sr->Name() : std::string("none")) +
         ") cannot be projected to the map's";
}

std::optional<Box> FullExtent(const host::Map& map) {
  // Starts empty and takes the first box whole, so the origin is not drawn into the extent. Boxes
  // from 10 to 20 and from 15 to 40 in x give 10 to 40; with no box at all the result is none.
  std::optional<Box> all;
  for (const auto& layer : map.Layers(true)) {
    if (host::TryQuery<host::GroupLayer>(layer)) continue;  // its members count one by one
    const auto box = LayerBoxInMap(*layer, map);
    if (!box) continue;
    if (all)
      all->Include(*box);
    else
      all = box;
  }
  return all;
}

}  // namespace screen
