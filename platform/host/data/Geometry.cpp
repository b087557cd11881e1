/*
 * Gives host geometries their behaviour by way of OGR. Points and envelopes keep plain
 * coordinates, multipoints, lines and polygons keep an OGR object, and bags keep a list of
 * members. ToOgr hands out a separate OGR object and SetFromOgr copies one in, so projection and
 * topology are round trips through these two. OGR results come back through ResultOf,
 * GeometryFromOgr or SetFromOgr, and the spatial reference is carried on the host side.
 */
#include "platform/host/data/Geometry.h"

#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/SpatialReference.h"

namespace host {

namespace {

// Takes ownership of a raw OGR pointer at once, so a later throw does not leak it. Null stays
// null, which callers test as failure.
std::unique_ptr<OGRGeometry> Own(OGRGeometry* g) { return std::unique_ptr<OGRGeometry>(g); }

std::unique_ptr<OGRGeometry> OgrOf(const Geometry& g) {
  auto ogr = g.ToOgr();
  // Geometries without content may have no OGR form. An empty collection stands in, so the
  // topology calls can dereference both operands.
  if (!ogr) return Own(OGRGeometryFactory::createGeometry(wkbGeometryCollection));
  return ogr;
}

// The areal parts of a geometry as one multipolygon (or polygon).
std::unique_ptr<OGRGeometry> ArealParts(std::unique_ptr<OGRGeometry> g) {
  // Null becomes an empty polygon, so the result is never null.
  if (!g) return Own(new OGRPolygon());
  auto flat = wkbFlatten(g->getGeometryType());
  if (flat == wkbPolygon || flat == wkbMultiPolygon) return g;
  auto* multi = new OGRMultiPolygon();
  // Nested collections are flattened by recursion: a polygon, a line and a multipolygon of two
  // give a multipolygon of three. A lone line or point gives an empty multipolygon.
  if (auto* collection = dynamic_cast<OGRGeometryCollection*>(g.get())) {
    for (int i = 0; i < collection->getNumGeometries(); ++i) {
      // The collection still owns its member while ArealParts takes ownership of its argument,
      // hence the clone.
      auto part = ArealParts(Own(collection->getGeometryRef(i)->clone()));
      if (auto* mp = dynamic_cast<OGRMultiPolygon*>(part.get())) {
        for (int k = 0; k < mp->getNumGeometries(); ++k) multi->addGeometry(mp->getGeometryRef(k));
      } else if (auto* p = dynamic_cast<OGRPolygon*>(part.get())) {
        if (!p->IsEmpty()) multi->addGeometry(p);
      }
    }
  }
  return Own(multi);
}

// The kind of the result follows `self`, the left operand. A polygon yields a polygon, with any
// lines and points dropped; otherwise the OGR result decides, unless `areal` asks for areas alone.
std::shared_ptr<Geometry> ResultOf(std::unique_ptr<OGRGeometry> g, const Geometry& self, bool areal) {
  if (areal) g = ArealParts(std::move(g));
  if (!g) return self.Clone();
  std::shared_ptr<Geometry> out;
  if (areal || self.GeometryType() == geometry_type::Polygon) {
    auto polygon = std::make_shared<Polygon>();
    polygon->SetFromOgr(ArealParts(std::move(g)).get());
    out = polygon;
  } else {
    out = GeometryFromOgr(g.get(), nullptr);
  }
  out->AssignSpatialReference(self.SpatialReference());
  return out;
}

// The envelope of an OGR form (empty without one) in `sr`.
host::Envelope OgrFormEnvelope(const OGRGeometry* g, const std::shared_ptr<SpatialReference>& sr) {
  host::Envelope out;
  // An empty geometry has no bounds, so the envelope is left unset instead of being given
  // meaningless ones.
  if (g && !g->IsEmpty()) {
    OGREnvelope env;
    g->getEnvelope(&env);
    out.PutCoords(env.MinX, env.MinY, env.MaxX, env.MaxY);
  }
  out.AssignSpatialReference(sr);
  return out;
}

}  // namespace

host::Envelope Geometry::Envelope() const {
  // An envelope answers with a copy of itself, without the detour through a polygon ring.
  if (auto* e = dynamic_cast<const host::Envelope*>(this)) return *e;
  return OgrFormEnvelope(ToOgr().get(), sr_);
}

// Projects in place. Equal systems merely swap the reference object, while a missing or unknown
// system on either side is an error. The throws here come before coordinates or reference are
// changed, so a refused projection leaves the geometry as it was.
void Geometry::Project(const std::shared_ptr<host::SpatialReference>& sr) {
  if (sr_ && sr && sr_->IsEqual(*sr)) {
    sr_ = sr;
    return;
  }
  auto name = [](const std::shared_ptr<host::SpatialReference>& s) { return s ? s->Name() : std::string("None"); };
  std::string message = "Cannot project between '" + name(sr_) + "' and '" + name(sr) + "'";
  if (!sr_ || !sr || TryQuery<UnknownCoordinateSystem>(sr_) || TryQuery<UnknownCoordinateSystem>(sr))
    throw Error(err::ProjectionImpossible, ClassName(), message);
  CplCapture capture;
  std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&sr_->Ogr(), &sr->Ogr()));
  if (!ct) ThrowError(err::ProjectionImpossible, ClassName(), message, &capture);
  // An empty geometry takes the new reference without coordinate work, but only after the
  // transformation proved possible.
  if (IsEmpty()) {
    sr_ = sr;
    return;
  }
  if (auto* e = dynamic_cast<host::Envelope*>(this)) {
    // All four corners are transformed, because a projection can turn or skew the box: the corner
    // with the least x before need not have it afterwards. The new bounds are the extremes of the
    // four results.
    double xs[4] = {e->XMin(), e->XMax(), e->XMin(), e->XMax()};
    double ys[4] = {e->YMin(), e->YMin(), e->YMax(), e->YMax()};
    int ok[4] = {0, 0, 0, 0};
    if (!ct->Transform(4, xs, ys, nullptr, ok) || !ok[0] || !ok[1] || !ok[2] || !ok[3])
      ThrowError(err::ProjectionImpossible, ClassName(), message, &capture);
    e->PutCoords(std::min({xs[0], xs[1], xs[2], xs[3]}), std::min({ys[0], ys[1], ys[2], ys[3]}),
                 std::max({xs[0], xs[1], xs[2], xs[3]}), std::max({ys[0], ys[1], ys[2], ys[3]}));
  } else {
    // The transformation works on a separate OGR object, so one that fails midway does not leave
    // half-moved coordinates here.
    auto ogr = ToOgr();
    if (ogr->transform(ct.get()) != OGRERR_NONE) ThrowError(err::ProjectionImpossible, ClassName(), message, &capture);
    SetFromOgr(ogr.get());
  }
  sr_ = sr;
}

namespace {

// The empty host geometry of the kind that holds `geometry`.
std::shared_ptr<Geometry> HostGeometryFor(const OGRGeometry* geometry) {
  auto flat = geometry ? wkbFlatten(geometry->getGeometryType()) : wkbUnknown;
  // Curved types fold onto the straight kinds that can hold them: a circular string counts as a
  // line string, a curve polygon as a polygon. The multi forms follow below.
  if (geometry && OGR_GT_IsCurve(flat) && !OGR_GT_IsSubClassOf(flat, wkbLineString)) flat = wkbLineString;
  if (geometry && OGR_GT_IsSurface(flat) && flat != wkbPolygon) flat = wkbPolygon;
  if (flat == wkbMultiCurve) flat = wkbMultiLineString;
  if (flat == wkbMultiSurface) flat = wkbMultiPolygon;
  // Single and multi forms share one host class. A mixed collection, an unlisted type or null gets
  // a bag.
  switch (flat) {
    case wkbPoint:
      return std::make_shared<Point>();
    case wkbMultiPoint:
      return std::make_shared<PointCollection>();
    case wkbLineString:
    case wkbMultiLineString:
      return std::make_shared<Polyline>();
    case wkbPolygon:
    case wkbMultiPolygon:
      return std::make_shared<Polygon>();
    default:
      return std::make_shared<GeometryBag>();
  }
}

}  // namespace

std::shared_ptr<Geometry> GeometryFromOgr(const OGRGeometry* geometry, std::shared_ptr<SpatialReference> sr) {
  std::shared_ptr<Geometry> out = HostGeometryFor(geometry);
  if (geometry) {
    std::unique_ptr<OGRGeometry> linear;
    // Curves are replaced by a straight-segment approximation first. SetFromOgr copies what it
    // needs, so the caller keeps its geometry and `linear` may go at the end of the block.
    if (geometry->hasCurveGeometry()) linear = Own(geometry->getLinearGeometry());
    out->SetFromOgr(linear ? linear.get() : geometry);
  }
  out->AssignSpatialReference(std::move(sr));
  return out;
}

std::shared_ptr<Geometry> GeometryFromOgr(std::unique_ptr<OGRGeometry> geometry, std::shared_ptr<SpatialReference> sr) {
  std::shared_ptr<Geometry> out = HostGeometryFor(geometry.get());
  auto* adopting = dynamic_cast<OgrGeometry*>(out.get());
  // Moving the object in saves a clone, but works only for host kinds that keep an OGR form and
  // for geometries without curves. Everything else takes the copying overload, and the source is
  // freed on return.
  if (!adopting || !geometry || geometry->hasCurveGeometry()) return GeometryFromOgr(geometry.get(), std::move(sr));
  adopting->AdoptOgr(std::move(geometry));
  out->AssignSpatialReference(std::move(sr));
  return out;
}

// --- topology ---------------------------------------------------------------

bool TopologicalGeometry::IsSimple() const {
  auto g = OgrOf(*this);
  // For polygons the question is validity, which a ring crossing itself like a figure eight fails;
  // for other kinds it is OGR's own simplicity test.
  if (GeometryType() == geometry_type::Polygon) return g->IsValid();
  return g->IsSimple();
}

void TopologicalGeometry::Simplify() {
  auto g = ToOgr();
  if (!g) return;
  CplCapture capture;
  if (GeometryType() == geometry_type::Polygon) {
    auto valid = Own(g->MakeValid());
    if (!valid) ThrowError(err::InvalidArgument, ClassName(), "Cannot simplify the polygon", &capture);
    // Repairing a polygon can leave lines or points beside the areas; they are dropped to keep the
    // geometry a polygon.
    g = ArealParts(std::move(valid));
  }
  // Normalizing puts parts and vertices into a standard order. If it yields nothing, the geometry
  // before that step is used.
  auto normalized = Own(g->Normalize());
  SetFromOgr(normalized ? normalized.get() : g.get());
}

// Replaces this geometry with the union of the bag's members, skipping null and empty ones. A
// single member that is not a polygon turns off the cascaded path for the whole bag.
void TopologicalGeometry::ConstructUnion(const GeometryBag& bag) {
  std::vector<std::unique_ptr<OGRGeometry>> members;
  bool areal = true;
  for (int32_t i = 0; i < bag.GeometryCount(); ++i) {
    auto member = bag.Geometry(i);
    if (!member) continue;
    auto ogr = member->ToOgr();
    if (!ogr || ogr->IsEmpty()) continue;
    auto flat = wkbFlatten(ogr->getGeometryType());
    areal = areal && (flat == wkbPolygon || flat == wkbMultiPolygon);
    members.push_back(std::move(ogr));
  }
  CplCapture capture;
  std::unique_ptr<OGRGeometry> un;
  if (areal && !members.empty()) {
    // Cascaded union of all polygons at once (GEOS), not a pairwise fold.
    OGRMultiPolygon all;
    for (auto& m : members) {
      if (auto* mp = dynamic_cast<OGRMultiPolygon*>(m.get())) {
        // addGeometry copies, so `members` keeps its own objects until the method ends.
        for (int k = 0; k < mp->getNumGeometries(); ++k) all.addGeometry(mp->getGeometryRef(k));
      } else {
        all.addGeometry(m.get());
      }
    }
    un = Own(all.UnionCascaded());
  } else {
    for (auto& m : members) un = un ? Own(un->Union(m.get())) : std::move(m);
  }
  // Without members a null union is no error: the geometry simply becomes empty.
  if (!un && !members.empty()) ThrowError(err::InvalidArgument, ClassName(), "Cannot build the union", &capture);
  if (GeometryType() == geometry_type::Polygon) un = ArealParts(std::move(un));
  SetFromOgr(un.get());
  // A reference already set is kept; otherwise the first member's is taken. Members are not
  // projected to it, so they must share one coordinate system.
  if (!sr_ && bag.GeometryCount() > 0 && bag.Geometry(0)) sr_ = bag.Geometry(0)->SpatialReference();
  Simplify();
}

// Coordinates are combined as they stand: neither this method nor Difference or Intersect compares
// or projects the references. The result carries this geometry's reference.
std::shared_ptr<Geometry> TopologicalGeometry::Union(const Geometry& other) const {
  CplCapture capture;
  auto r = Own(OgrOf(*this)->Union(OgrOf(other).get()));
  if (!r) ThrowError(err::InvalidArgument, ClassName(), "Union failed", &capture);
  return ResultOf(std::move(r), *this, false);
}

// The order of operands matters: what remains is the part of this geometry outside `other`.
std::shared_ptr<Geometry> TopologicalGeometry::Difference(const Geometry& other) const {
  CplCapture capture;
  auto r = Own(OgrOf(*this)->Difference(OgrOf(other).get()));
  if (!r) ThrowError(err::InvalidArgument, ClassName(), "Difference failed", &capture);
  return ResultOf(std::move(r), *this, false);
}

std::shared_ptr<Geometry> TopologicalGeometry::Intersect(const Geometry& other, int32_t dimension) const {
  CplCapture capture;
  auto r = Own(OgrOf(*this)->Intersection(OgrOf(other).get()));
  if (!r) ThrowError(err::InvalidArgument, ClassName(), "Intersection failed", &capture);
  // Dimension 2 asks for areas alone: two polygons that share just an edge then give an empty
  // polygon. Other values leave the kind to ResultOf.
  return ResultOf(std::move(r), *this, dimension == 2);
}

// Each of these six tests builds temporary OGR forms of both operands and keeps neither, so
// repeated tests against a large geometry repeat that copying.
bool TopologicalGeometry::Disjoint(const Geometry& o) const { return OgrOf(*this)->Disjoint(OgrOf(o).get()); }
bool TopologicalGeometry::Intersects(const Geometry& o) const { return OgrOf(*this)->Intersects(OgrOf(o).get()); }
bool TopologicalGeometry::Touches(const Geometry& o) const { return OgrOf(*this)->Touches(OgrOf(o).get()); }
bool TopologicalGeometry::Contains(const Geometry& o) const { return OgrOf(*this)->Contains(OgrOf(o).get()); }
bool TopologicalGeometry::Within(const Geometry& o) const { return OgrOf(*this)->Within(OgrOf(o).get()); }
bool TopologicalGeometry::Equals(const Geometry& o) const { return OgrOf(*this)->Equals(OgrOf(o).get()); }

// --- point and envelope -----------------------------------------------------

std::unique_ptr<OGRGeometry> Point::ToOgr() const {
  // An empty point has no OGR form at all, so callers must be ready for null.
  if (empty_) return nullptr;
  return std::make_unique<OGRPoint>(x_, y_);
}

void Point::SetFromOgr(const OGRGeometry* geometry) {
  auto* p = dynamic_cast<const OGRPoint*>(geometry);
  // Null or any type other than a point empties this one; x_ and y_ keep their old values, which
  // then mean nothing.
  if (!p || p->IsEmpty()) {
    empty_ = true;
    return;
  }
  PutCoords(p->getX(), p->getY());
}

// Stores the bounds as given, without swapping a minimum that exceeds its maximum, and marks the
// envelope as set.
void Envelope::PutCoords(double xmin, double ymin, double xmax, double ymax) {
  xmin_ = xmin;
  ymin_ = ymin;
  xmax_ = xmax;
  ymax_ = ymax;
  set_ = true;
}

std::unique_ptr<OGRGeometry> Envelope::ToOgr() const {
  if (IsEmpty()) return nullptr;
  // The ring runs clockwise from the lower left corner and repeats it as fifth point, which closes
  // it. The polygon then takes ownership of the ring.
  auto ring = new OGRLinearRing();
  ring->addPoint(xmin_, ymin_);
  ring->addPoint(xmin_, ymax_);
  ring->addPoint(xmax_, ymax_);
  ring->addPoint(xmax_, ymin_);
  ring->addPoint(xmin_, ymin_);
  auto polygon = std::make_unique<OGRPolygon>();
  polygon->addRingDirectly(ring);
  return polygon;
}

void Envelope::SetFromOgr(const OGRGeometry* geometry) {
  if (!geometry || geometry->IsEmpty()) {
    set_ = false;
    return;
  }
  OGREnvelope env;
  geometry->getEnvelope(&env);
  PutCoords(env.MinX, env.MinY, env.MaxX, env.MaxY);
}

void Envelope::Union(const host::Envelope& other) {
  // An unset envelope must stay out of the minimum and maximum, or its unused coordinates would
  // stretch the result.
  if (other.IsEmpty()) return;
  if (IsEmpty()) {
    PutCoords(other.xmin_, other.ymin_, other.xmax_, other.ymax_);
    return;
  }
  PutCoords(std::min(xmin_, other.xmin_), std::min(ymin_, other.ymin_), std::max(xmax_, other.xmax_),
            std::max(ymax_, other.ymax_));
}

void Envelope::Expand(double dx, double dy, bool asRatio) {
  // As a ratio, dx scales the whole width about the centre: 0 to 10 with 1.5 becomes -2.5 to 12.5.
  // Otherwise dx is added on both sides, so 0 to 10 with 1 becomes -1 to 11.
  if (asRatio) {
    double cx = (xmin_ + xmax_) / 2, cy = (ymin_ + ymax_) / 2;
    double hw = Width() * dx / 2, hh = Height() * dy / 2;
    PutCoords(cx - hw, cy - hh, cx + hw, cy + hh);
  } else {
    PutCoords(xmin_ - dx, ymin_ - dy, xmax_ + dx, ymax_ + dy);
  }
}

// --- geometries in OGR form -------------------------------------------------

OgrGeometry::OgrGeometry() = default;
// Defined here, where OGRGeometry is a complete type, as the owning pointer needs in order to
// delete it.
OgrGeometry::~OgrGeometry() = default;
// Copies are deep: each host geometry owns its OGR object, so changing one does not show in the
// other.
OgrGeometry::OgrGeometry(const OgrGeometry& other) : TopologicalGeometry(other) {
  if (other.geometry_) geometry_ = Own(other.geometry_->clone());
}
OgrGeometry& OgrGeometry::operator=(const OgrGeometry& other) {
  if (this != &other) {
    TopologicalGeometry::operator=(other);
    geometry_ = other.geometry_ ? Own(other.geometry_->clone()) : nullptr;
  }
  return *this;
}

bool OgrGeometry::IsEmpty() const { return !geometry_ || geometry_->IsEmpty(); }

// Reads the held object directly, sparing the clone the general Envelope makes through ToOgr.
host::Envelope OgrGeometry::Envelope() const { return OgrFormEnvelope(geometry_.get(), sr_); }

// Hands out a clone, which callers such as Project may alter freely.
std::unique_ptr<OGRGeometry> OgrGeometry::ToOgr() const { return geometry_ ? Own(geometry_->clone()) : nullptr; }

void OgrGeometry::SetFromOgr(const OGRGeometry* geometry) { AdoptOgr(geometry ? Own(geometry->clone()) : nullptr); }

// Methods that add or index parts cast geometry_ to its multi form and rely on the conversion made
// here: one polygon becomes a multipolygon of one. Null clears the geometry.
void OgrGeometry::AdoptOgr(std::unique_ptr<OGRGeometry> geometry) {
  geometry_ = std::move(geometry);
  if (!geometry_) return;
  auto flat = wkbFlatten(geometry_->getGeometryType());
  // Keep one canonical OGR form per kind: multi forms for lines and polygons.
  if (GeometryType() == geometry_type::Polygon && flat == wkbPolygon)
    geometry_ = Own(OGRGeometryFactory::forceToMultiPolygon(geometry_.release()));
  else if (GeometryType() == geometry_type::Polyline && flat == wkbLineString)
    geometry_ = Own(OGRGeometryFactory::forceToMultiLineString(geometry_.release()));
  else if (GeometryType() == geometry_type::Multipoint && flat == wkbPoint)
    geometry_ = Own(OGRGeometryFactory::forceToMultiPoint(geometry_.release()));
}

void PointCollection::AddPoint(const host::Point& p) {
  if (!geometry_) geometry_ = std::make_unique<OGRMultiPoint>();
  // The collection takes ownership of the new point.
  static_cast<OGRMultiPoint*>(geometry_.get())->addGeometryDirectly(new OGRPoint(p.X(), p.Y()));
}

void PointCollection::AddPoints(const std::vector<host::Point>& points) {
  // OGR grows a collection by one element at each addition; from one WKB
  // image that holds them all it takes every point in one array.
  if (points.empty()) return;
  const int32_t had = PointCount();
  // Summed as size_t, so the addition cannot wrap in 32 bits before the test below; the limit is
  // what PointCount can return.
  const size_t total = static_cast<size_t>(had) + points.size();
  if (total > static_cast<size_t>(INT32_MAX)) throw Error(err::Overflow, ClassName(), "Too many points");
  // One order byte, a four-byte type and two doubles make 21 bytes. With the nine-byte header,
  // 1000 points need 21009.
  constexpr size_t kPoint = 1 + 4 + 2 * sizeof(double);
  std::vector<unsigned char> wkb(1 + 4 + 4 + total * kPoint);
  // Numbers are copied in the machine's own byte order, so the mark must name that order. WKB
  // repeats it for each point.
  const unsigned char order = static_cast<unsigned char>(CPL_IS_LSB ? wkbNDR : wkbXDR);
  size_t at = 0;
  auto put = [&](const auto& value) {
    // memcpy is needed because the doubles are not aligned: the first one starts at byte 14.
    std::memcpy(&wkb[at], &value, sizeof value);
    at += sizeof value;
  };
  auto putPoint = [&](double x, double y) {
    put(order);
    put(static_cast<uint32_t>(wkbPoint));
    put(x);
    put(y);
  };
  put(order);
  put(static_cast<uint32_t>(wkbMultiPoint));
  put(static_cast<uint32_t>(total));
  // Existing points go first, so their indexes stay the same.
  for (int32_t i = 0; i < had; ++i) {
    const OGRPoint* p = static_cast<const OGRMultiPoint*>(geometry_.get())->getGeometryRef(i);
    putPoint(p->getX(), p->getY());
  }
  for (const auto& p : points) putPoint(p.X(), p.Y());
  // The new collection replaces the old one only after a successful import; a failure leaves the
  // points as they were.
  auto collection = std::make_unique<OGRMultiPoint>();
  size_t read = 0;
  if (collection->importFromWkb(wkb.data(), wkb.size(), wkbVariantIso, read) != OGRERR_NONE)
    throw Error(err::InvalidArgument, ClassName(), "Cannot make a collection of the points");
  geometry_ = std::move(collection);
}

int32_t PointCollection::PointCount() const {
  auto* mp = dynamic_cast<const OGRMultiPoint*>(geometry_.get());
  return mp ? mp->getNumGeometries() : 0;
}

host::Point PointCollection::Point(int32_t i) const {
  if (i < 0 || i >= PointCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  auto* p = static_cast<const OGRMultiPoint*>(geometry_.get())->getGeometryRef(i);
  // The point is a copy: changing it does not change the collection.
  host::Point out(p->getX(), p->getY());
  out.AssignSpatialReference(sr_);
  return out;
}

void Polyline::AddPath(const std::vector<host::Point>& points) {
  if (!geometry_) geometry_ = std::make_unique<OGRMultiLineString>();
  auto* line = new OGRLineString();
  for (const auto& p : points) line->addPoint(p.X(), p.Y());
  // Each call adds one separate part, and the collection takes ownership of the line.
  static_cast<OGRMultiLineString*>(geometry_.get())->addGeometryDirectly(line);
}

int32_t Polyline::PartCount() const {
  // The cast of a null geometry is null as well, so an empty line counts 0 parts.
  auto* ml = dynamic_cast<const OGRMultiLineString*>(geometry_.get());
  return ml ? ml->getNumGeometries() : 0;
}

double Polyline::Length() const {
  auto* ml = dynamic_cast<const OGRMultiLineString*>(geometry_.get());
  return ml ? ml->get_Length() : 0.0;
}

void Polygon::AddPolygon(const std::vector<std::vector<host::Point>>& rings) {
  if (!geometry_) geometry_ = std::make_unique<OGRMultiPolygon>();
  auto* polygon = new OGRPolygon();
  std::vector<OGRRawPoint> points;
  // OGR takes the first ring added as the exterior and the others as holes, so the order of
  // `rings` matters.
  for (const auto& ring : rings) {
    auto* r = new OGRLinearRing();
    // All at once: point by point, the ring's array grows as often.
    points.resize(ring.size());
    for (size_t k = 0; k < ring.size(); ++k) points[k] = OGRRawPoint(ring[k].X(), ring[k].Y());
    if (!points.empty()) r->setPoints(static_cast<int>(points.size()), points.data());
    // Repeats the first point at the end if the caller left the ring open: three corners become
    // four points.
    r->closeRings();
    polygon->addRingDirectly(r);
  }
  static_cast<OGRMultiPolygon*>(geometry_.get())->addGeometryDirectly(polygon);
}

int32_t Polygon::PartCount() const {
  auto* mp = dynamic_cast<const OGRMultiPolygon*>(geometry_.get());
  return mp ? mp->getNumGeometries() : 0;
}

std::shared_ptr<Polygon> Polygon::Part(int32_t i) const {
  if (i < 0 || i >= PartCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  auto out = std::make_shared<Polygon>();
  // SetFromOgr clones the part and wraps it as a multipolygon of one, so the result is independent
  // of this polygon.
  out->SetFromOgr(static_cast<const OGRMultiPolygon*>(geometry_.get())->getGeometryRef(i));
  out->AssignSpatialReference(sr_);
  return out;
}

// Lists x and y in turn through all rings, without marking where a ring ends. Closing points are
// included, so a plain square gives ten numbers.
std::vector<double> Polygon::VertexCoordinates() const {
  std::vector<double> xy;
  auto* mp = dynamic_cast<const OGRMultiPolygon*>(geometry_.get());
  if (!mp) return xy;
  for (const OGRPolygon* polygon : *mp) {
    for (const OGRLinearRing* ring : *polygon) {
      for (int k = 0; k < ring->getNumPoints(); ++k) {
        xy.push_back(ring->getX(k));
        xy.push_back(ring->getY(k));
      }
    }
  }
  return xy;
}

// Closing points count too: a square has 5.
int64_t Polygon::PointCount() const {
  int64_t count = 0;
  auto* mp = dynamic_cast<const OGRMultiPolygon*>(geometry_.get());
  if (!mp) return count;
  for (const OGRPolygon* polygon : *mp)
    for (const OGRLinearRing* ring : *polygon) count += ring->getNumPoints();
  return count;
}

void Polygon::ForEachRing(const std::function<void(std::span<const double> xy, bool exterior)>& visit) const {
  auto* mp = dynamic_cast<const OGRMultiPolygon*>(geometry_.get());
  if (!mp) return;
  // One buffer serves all rings, so the span a visitor gets is valid only during that call.
  std::vector<double> xy;
  for (const OGRPolygon* polygon : *mp) {
    // Reset for each polygon, whose exterior ring comes before its holes.
    bool exterior = true;
    for (const OGRLinearRing* ring : *polygon) {
      xy.resize(2 * static_cast<size_t>(ring->getNumPoints()));
      for (int k = 0; k < ring->getNumPoints(); ++k) {
        xy[2 * static_cast<size_t>(k)] = ring->getX(k);
        xy[2 * static_cast<size_t>(k) + 1] = ring->getY(k);
      }
      visit(xy, exterior);
      exterior = false;
    }
  }
}

void Polygon::AppendParts(const Polygon& other) {
  auto* from = dynamic_cast<const OGRMultiPolygon*>(other.geometry_.get());
  if (!from) return;
  if (!geometry_) geometry_ = std::make_unique<OGRMultiPolygon>();
  auto* to = static_cast<OGRMultiPolygon*>(geometry_.get());
  // Parts are copied side by side without being merged, so overlaps remain, and references are not
  // compared.
  for (const OGRPolygon* polygon : *from) to->addGeometry(polygon);
}

void Polygon::Normalize() {
  if (!geometry_) return;
  auto normalized = Own(geometry_->Normalize());
  // SetFromOgr restores the multi form if needed; when OGR returns nothing, the polygon stays
  // unchanged.
  if (normalized) SetFromOgr(normalized.get());
}

double Polygon::Area() const {
  auto* mp = dynamic_cast<const OGRMultiPolygon*>(geometry_.get());
  // Holes are subtracted: a 10 by 10 square with a 2 by 2 hole gives 96.
  return mp ? mp->get_Area() : 0.0;
}

// --- bags -------------------------------------------------------------------

int32_t GeometryBag::Dimension() const {
  // The highest dimension among the members wins; an empty bag gives 0.
  int32_t d = 0;
  for (const auto& m : members_)
    if (m) d = std::max(d, m->Dimension());
  return d;
}

std::shared_ptr<host::Geometry> GeometryBag::Clone() const {
  auto out = std::make_shared<GeometryBag>();
  for (const auto& m : members_) out->AddGeometry(m ? m->Clone() : nullptr);
  out->AssignSpatialReference(sr_);
  return out;
}

std::unique_ptr<OGRGeometry> GeometryBag::ToOgr() const {
  auto collection = std::make_unique<OGRGeometryCollection>();
  for (const auto& m : members_) {
    // Null members and those without an OGR form are left out, so positions in the collection can
    // differ from positions in the bag.
    if (!m) continue;
    auto g = m->ToOgr();
    if (g) collection->addGeometryDirectly(g.release());
  }
  return collection;
}

void GeometryBag::SetFromOgr(const OGRGeometry* geometry) {
  members_.clear();
  // The cast also accepts multi types, so a multipolygon is split into one member per part. A
  // single geometry becomes the sole member, and null leaves the bag empty.
  auto* collection = dynamic_cast<const OGRGeometryCollection*>(geometry);
  if (!collection) {
    if (geometry) members_.push_back(GeometryFromOgr(geometry, sr_));
    return;
  }
  for (int i = 0; i < collection->getNumGeometries(); ++i)
    members_.push_back(GeometryFromOgr(collection->getGeometryRef(i), sr_));
}

std::shared_ptr<host::Geometry> GeometryBag::Geometry(int32_t i) const {
  if (i < 0 || i >= GeometryCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  // Returns the shared member, not a copy, so changes reach the bag. It can be null, which
  // ConstructUnion tests for.
  return members_[i];
}

}  // namespace host
