#include "platform/host/data/feature/PreparedGeometry.h"

#include <ogr_api.h>
#include <ogr_geometry.h>

#include "platform/host/data/Geometry.h"

namespace host {

namespace {

// Whether `g` is one ring of four corners, each a corner of its envelope,
// its edges along the axes: a rectangle, which holds exactly the geometries
// inside its envelope.
bool IsRectangle(const OGRGeometry& g, const OGREnvelope& envelope) {
  const OGRPolygon* polygon = nullptr;
  if (auto* multi = dynamic_cast<const OGRMultiPolygon*>(&g); multi && multi->getNumGeometries() == 1)
    polygon = multi->getGeometryRef(0);
  else
    polygon = dynamic_cast<const OGRPolygon*>(&g);
  if (!polygon || polygon->getNumInteriorRings() != 0 || !polygon->getExteriorRing()) return false;
  const OGRLinearRing& ring = *polygon->getExteriorRing();
  if (ring.getNumPoints() != 5 || envelope.MinX == envelope.MaxX || envelope.MinY == envelope.MaxY) return false;
  int corners = 0;
  for (int k = 0; k < 4; ++k) {
    const double x = ring.getX(k), y = ring.getY(k), nx = ring.getX(k + 1), ny = ring.getY(k + 1);
    if ((x != envelope.MinX && x != envelope.MaxX) || (y != envelope.MinY && y != envelope.MaxY)) return false;
    if ((x == nx) == (y == ny)) return false;  // not one step along one axis
    corners |= 1 << ((x == envelope.MaxX ? 1 : 0) + (y == envelope.MaxY ? 2 : 0));
  }
  return corners == 15 && ring.getX(4) == ring.getX(0) && ring.getY(4) == ring.getY(0);
}

// A polygon of positive area: one inside the closed rectangle has interior
// points inside the rectangle's interior.
bool HasArea(const Geometry& g) {
  auto* polygon = dynamic_cast<const Polygon*>(&g);
  return polygon && polygon->Area() > 0;
}

}  // namespace

struct PreparedGeometry::State {
  std::unique_ptr<OGRGeometry> geometry;
  OGRPreparedGeometryUniquePtr prepared;
  OGREnvelope envelope;
  bool rectangle = false;
  // Without a prepared form (an empty geometry, or GDAL without one) the
  // plain relation answers.
  bool Plain() const { return !prepared; }
  bool Empty() const { return !geometry || geometry->IsEmpty(); }
};

PreparedGeometry::PreparedGeometry(const Geometry& geometry) : state_(std::make_unique<State>()) {
  state_->geometry = geometry.ToOgr();
  if (state_->Empty()) return;
  state_->geometry->getEnvelope(&state_->envelope);
  state_->rectangle = IsRectangle(*state_->geometry, state_->envelope);
  if (OGRHasPreparedGeometrySupport())
    state_->prepared.reset(OGRCreatePreparedGeometry(OGRGeometry::ToHandle(state_->geometry.get())));
}

PreparedGeometry::~PreparedGeometry() = default;

// The envelopes answer most tests without a copy of the other geometry:
// apart, nothing intersects or is contained; one inside a rectangle is all
// within it.
bool PreparedGeometry::Intersects(const Geometry& other) const {
  if (other.IsEmpty() || state_->Empty()) return false;
  const Envelope e = other.Envelope();
  const OGREnvelope& mine = state_->envelope;
  if (e.XMax() < mine.MinX || e.XMin() > mine.MaxX || e.YMax() < mine.MinY || e.YMin() > mine.MaxY) return false;
  if (state_->rectangle && e.XMin() >= mine.MinX && e.XMax() <= mine.MaxX && e.YMin() >= mine.MinY &&
      e.YMax() <= mine.MaxY)
    return true;
  auto g = other.ToOgr();
  if (state_->Plain()) return state_->geometry->Intersects(g.get());
  return OGRPreparedGeometryIntersects(state_->prepared.get(), OGRGeometry::ToHandle(g.get())) != 0;
}

bool PreparedGeometry::Contains(const Geometry& other) const {
  if (other.IsEmpty() || state_->Empty()) return false;
  const Envelope e = other.Envelope();
  const OGREnvelope& mine = state_->envelope;
  const bool inside = e.XMin() >= mine.MinX && e.XMax() <= mine.MaxX && e.YMin() >= mine.MinY && e.YMax() <= mine.MaxY;
  if (!inside) return false;
  if (state_->rectangle && HasArea(other)) return true;
  auto g = other.ToOgr();
  if (state_->Plain()) return state_->geometry->Contains(g.get());
  return OGRPreparedGeometryContains(state_->prepared.get(), OGRGeometry::ToHandle(g.get())) != 0;
}

}  // namespace host
