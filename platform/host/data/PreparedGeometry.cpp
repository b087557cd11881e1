/*
 * Answers repeated intersects and contains tests against one fixed geometry. The constructor
 * converts that geometry to OGR form once and prepares it through GDAL where possible; each query
 * then converts only the other geometry and uses the prepared form, or the plain OGR relation
 * without it.
 */
#include "platform/host/data/PreparedGeometry.h"

#include <ogr_api.h>
#include <ogr_geometry.h>

#include "platform/host/data/Geometry.h"

namespace host {

struct PreparedGeometry::State {
  std::unique_ptr<OGRGeometry> geometry;
  OGRPreparedGeometryUniquePtr prepared;
  // Without a prepared form (an empty geometry, or GDAL without one) the
  // plain relation answers.
  bool Plain() const { return !prepared; }
};

PreparedGeometry::PreparedGeometry(const Geometry& geometry) : state_(std::make_unique<State>()) {
  state_->geometry = geometry.ToOgr();
  // If creation returns null, Plain() stays true and queries still work.
  if (state_->geometry && !state_->geometry->IsEmpty() && OGRHasPreparedGeometrySupport())
    state_->prepared.reset(OGRCreatePreparedGeometry(OGRGeometry::ToHandle(state_->geometry.get())));
}

// Defined here, where State is a complete type.
PreparedGeometry::~PreparedGeometry() = default;

bool PreparedGeometry::Intersects(const Geometry& other) const {
  auto g = other.ToOgr();
  if (!g || g->IsEmpty() || !state_->geometry || state_->geometry->IsEmpty()) return false;
  if (state_->Plain()) return state_->geometry->Intersects(g.get());
  return OGRPreparedGeometryIntersects(state_->prepared.get(), OGRGeometry::ToHandle(g.get())) != 0;
}

bool PreparedGeometry::Contains(const Geometry& other) const {
  auto g = other.ToOgr();
  // An empty geometry on either side gives false.
  if (!g || g->IsEmpty() || !state_->geometry || state_->geometry->IsEmpty()) return false;
  if (state_->Plain()) return state_->geometry->Contains(g.get());
  // A point on a polygon's edge intersects it but is not contained.
  return OGRPreparedGeometryContains(state_->prepared.get(), OGRGeometry::ToHandle(g.get())) != 0;
}

}  // namespace host
