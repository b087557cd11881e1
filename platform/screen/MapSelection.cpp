/*
 * Finds the features of one layer that a box drawn on the map meets. The box becomes a polygon
 * with extra points along its sides, is carried into the layer's spatial reference, and then
 * serves as the spatial filter of a search on the layer's feature class. The IDs of the rows found
 * are sorted before they are returned.
 */
#include "platform/screen/MapSelection.h"

#include <ogr_geometry.h>

#include <algorithm>

#include "platform/host/app/Layer.h"
#include "platform/host/app/Map.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/QueryFilter.h"
#include "platform/host/data/table/Row.h"

namespace screen {

namespace {

// Points along each side of the box: its straight sides are curves in
// another reference.
constexpr int kSidePoints = 16;

// Corners run from lower left through lower right, upper right and upper left; the fifth entry
// repeats the first so that side + 1 stays in range for the last side.
std::unique_ptr<OGRPolygon> BoxPolygon(const Box& box) {
  auto ring = std::make_unique<OGRLinearRing>();
  const double xs[] = {box.xmin, box.xmax, box.xmax, box.xmin, box.xmin};
  const double ys[] = {box.ymin, box.ymin, box.ymax, box.ymax, box.ymin};
  for (int side = 0; side < 4; ++side)
    for (int k = 0; k < kSidePoints; ++k) {
      // t stops at 15/16, so each corner is added once, by the side that starts there.
      const double t = static_cast<double>(k) / kSidePoints;
      ring->addPoint(xs[side] + t * (xs[side + 1] - xs[side]), ys[side] + t * (ys[side + 1] - ys[side]));
    }
  ring->closeRings();
  auto polygon = std::make_unique<OGRPolygon>();
  // The polygon takes ownership of the ring, hence the release.
  polygon->addRingDirectly(ring.release());
  return polygon;
}

}  // namespace

std::vector<int32_t> FeaturesInBox(const host::FeatureLayer& layer, const host::Map& map, const Box& box) {
  auto fc = layer.FeatureClass();
  if (!layer.Valid() || !fc) return {};
  std::unique_ptr<OGRGeometry> area = BoxPolygon(box);
  if (!LayerProjection(layer, map).GeometryToLayer(*area)) return {};
  host::SpatialFilter filter;
  filter.SetGeometry(host::GeometryFromOgr(std::move(area), fc->SpatialReference()));
  filter.SetSpatialRel(host::spatial_rel::Intersects);
  std::vector<int32_t> ids;
  auto cursor = fc->Search(&filter, false);
  while (auto row = cursor->NextRow()) ids.push_back(row->OID());
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace screen
