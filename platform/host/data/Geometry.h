#pragma once
// Geometry: points, point collections, polylines, polygons, envelopes and bags,
// with topology and relations computed by OGR through GEOS.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/host/Error.h"

class OGRGeometry;

namespace host {

class SpatialReference;
class Envelope;
class GeometryBag;

// A pair of doubles: sizes in cells or cell sizes in map units.
struct PixelPair {
  double X = 0;
  double Y = 0;
  PixelPair() = default;
  PixelPair(double x, double y) : X(x), Y(y) {}
};

// Geometry type codes (the same codes as FeatureClass::ShapeType).
namespace geometry_type {
inline constexpr int32_t Null = 0;
inline constexpr int32_t Point = 1;
inline constexpr int32_t Multipoint = 2;
inline constexpr int32_t Polyline = 3;
inline constexpr int32_t Polygon = 4;
inline constexpr int32_t Envelope = 5;
inline constexpr int32_t Line = 13;  // a single segment
inline constexpr int32_t Bag = 17;
}  // namespace geometry_type

class Geometry : public Object {
 public:
  virtual int32_t GeometryType() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual int32_t Dimension() const = 0;
  virtual std::shared_ptr<Geometry> Clone() const = 0;
  virtual host::Envelope Envelope() const;

  std::shared_ptr<host::SpatialReference> SpatialReference() const { return sr_; }
  // Labels the geometry; coordinates do not change.
  void AssignSpatialReference(std::shared_ptr<host::SpatialReference> sr) { sr_ = std::move(sr); }
  // Transforms the coordinates in place into `sr` (error 20020 when impossible).
  void Project(const std::shared_ptr<host::SpatialReference>& sr);

  // The OGR form (null for an empty geometry) and back.
  virtual std::unique_ptr<OGRGeometry> ToOgr() const = 0;
  virtual void SetFromOgr(const OGRGeometry* geometry) = 0;

 protected:
  std::shared_ptr<host::SpatialReference> sr_;
};

// The host geometry for an OGR geometry (points, lines, polygons and their
// multi forms, collections as bags).
std::shared_ptr<Geometry> GeometryFromOgr(const OGRGeometry* geometry, std::shared_ptr<SpatialReference> sr);
// The same, keeping `geometry` itself where the host geometry is held in
// OGR form (a copy otherwise).
std::shared_ptr<Geometry> GeometryFromOgr(std::unique_ptr<OGRGeometry> geometry, std::shared_ptr<SpatialReference> sr);

class TopologicalOperator {
 public:
  virtual ~TopologicalOperator() = default;
  virtual bool IsSimple() const = 0;
  virtual void Simplify() = 0;
  // Makes this geometry the union of the bag's members, simplified.
  virtual void ConstructUnion(const GeometryBag& bag) = 0;
  virtual std::shared_ptr<Geometry> Union(const Geometry& other) const = 0;
  virtual std::shared_ptr<Geometry> Difference(const Geometry& other) const = 0;
  // dimension 2 keeps only the areal parts of the result.
  virtual std::shared_ptr<Geometry> Intersect(const Geometry& other, int32_t dimension) const = 0;
};

class RelationalOperator {
 public:
  virtual ~RelationalOperator() = default;
  virtual bool Disjoint(const Geometry& other) const = 0;
  virtual bool Intersects(const Geometry& other) const = 0;
  virtual bool Touches(const Geometry& other) const = 0;
  virtual bool Contains(const Geometry& other) const = 0;
  virtual bool Within(const Geometry& other) const = 0;
  virtual bool Equals(const Geometry& other) const = 0;
};

// Topology and relations over the OGR form, shared by points, lines and polygons.
class TopologicalGeometry : public Geometry, public TopologicalOperator, public RelationalOperator {
 public:
  bool IsSimple() const override;
  void Simplify() override;
  void ConstructUnion(const GeometryBag& bag) override;
  std::shared_ptr<Geometry> Union(const Geometry& other) const override;
  std::shared_ptr<Geometry> Difference(const Geometry& other) const override;
  std::shared_ptr<Geometry> Intersect(const Geometry& other, int32_t dimension) const override;
  bool Disjoint(const Geometry& other) const override;
  bool Intersects(const Geometry& other) const override;
  bool Touches(const Geometry& other) const override;
  bool Contains(const Geometry& other) const override;
  bool Within(const Geometry& other) const override;
  bool Equals(const Geometry& other) const override;
};

class Point : public TopologicalGeometry {
 public:
  Point() = default;
  Point(double x, double y) : x_(x), y_(y), empty_(false) {}
  std::string ClassName() const override { return "Point"; }
  int32_t GeometryType() const override { return geometry_type::Point; }
  bool IsEmpty() const override { return empty_; }
  int32_t Dimension() const override { return 0; }
  std::shared_ptr<Geometry> Clone() const override { return std::make_shared<Point>(*this); }
  std::unique_ptr<OGRGeometry> ToOgr() const override;
  void SetFromOgr(const OGRGeometry* geometry) override;

  double X() const { return x_; }
  double Y() const { return y_; }
  void PutCoords(double x, double y) {
    x_ = x;
    y_ = y;
    empty_ = false;
  }
  void SetX(double x) { PutCoords(x, y_); }
  void SetY(double y) { PutCoords(x_, y); }

 private:
  double x_ = 0;
  double y_ = 0;
  bool empty_ = true;
};

class Envelope : public Geometry {
 public:
  Envelope() = default;
  Envelope(double xmin, double ymin, double xmax, double ymax) { PutCoords(xmin, ymin, xmax, ymax); }
  std::string ClassName() const override { return "Envelope"; }
  int32_t GeometryType() const override { return geometry_type::Envelope; }
  bool IsEmpty() const override { return !set_ || Width() < 0 || Height() < 0; }
  int32_t Dimension() const override { return 2; }
  std::shared_ptr<Geometry> Clone() const override { return std::make_shared<Envelope>(*this); }
  std::unique_ptr<OGRGeometry> ToOgr() const override;  // the rectangle as a polygon
  void SetFromOgr(const OGRGeometry* geometry) override;

  double XMin() const { return xmin_; }
  double YMin() const { return ymin_; }
  double XMax() const { return xmax_; }
  double YMax() const { return ymax_; }
  double Width() const { return xmax_ - xmin_; }
  double Height() const { return ymax_ - ymin_; }
  void PutCoords(double xmin, double ymin, double xmax, double ymax);
  void SetXMin(double v) { xmin_ = v, set_ = true; }
  void SetYMin(double v) { ymin_ = v, set_ = true; }
  void SetXMax(double v) { xmax_ = v, set_ = true; }
  void SetYMax(double v) { ymax_ = v, set_ = true; }
  // Grows this envelope to cover `other` (an empty side is ignored).
  void Union(const host::Envelope& other);
  // asRatio false: each side moves outward by dx/dy; true: width and height
  // are multiplied about the centre.
  void Expand(double dx, double dy, bool asRatio);

 private:
  double xmin_ = 0, ymin_ = 0, xmax_ = 0, ymax_ = 0;
  bool set_ = false;
};

// Geometries kept in OGR form.
class OgrGeometry : public TopologicalGeometry {
 public:
  OgrGeometry();
  OgrGeometry(const OgrGeometry& other);
  OgrGeometry& operator=(const OgrGeometry& other);
  ~OgrGeometry() override;
  bool IsEmpty() const override;
  // Read from the OGR form itself, without a copy of it.
  host::Envelope Envelope() const override;
  std::unique_ptr<OGRGeometry> ToOgr() const override;
  void SetFromOgr(const OGRGeometry* geometry) override;
  // SetFromOgr without the copy: the geometry becomes this one's OGR form.
  void AdoptOgr(std::unique_ptr<OGRGeometry> geometry);
  const OGRGeometry* Ogr() const { return geometry_.get(); }

 protected:
  std::unique_ptr<OGRGeometry> geometry_;
};

class PointCollection : public OgrGeometry {
 public:
  std::string ClassName() const override { return "Multipoint"; }
  int32_t GeometryType() const override { return geometry_type::Multipoint; }
  int32_t Dimension() const override { return 0; }
  std::shared_ptr<host::Geometry> Clone() const override { return std::make_shared<PointCollection>(*this); }
  void AddPoint(const host::Point& p);
  // The same for many points at once, in one allocation: one AddPoint after
  // another copies the whole collection at every point.
  void AddPoints(const std::vector<host::Point>& points);
  int32_t PointCount() const;
  host::Point Point(int32_t i) const;
};
using Multipoint = PointCollection;

class Polyline : public OgrGeometry {
 public:
  std::string ClassName() const override { return "Polyline"; }
  int32_t GeometryType() const override { return geometry_type::Polyline; }
  int32_t Dimension() const override { return 1; }
  std::shared_ptr<Geometry> Clone() const override { return std::make_shared<Polyline>(*this); }
  // Appends a path (a new part) of points.
  void AddPath(const std::vector<host::Point>& points);
  int32_t PartCount() const;
  double Length() const;
};

class Polygon : public OgrGeometry {
 public:
  std::string ClassName() const override { return "Polygon"; }
  int32_t GeometryType() const override { return geometry_type::Polygon; }
  int32_t Dimension() const override { return 2; }
  std::shared_ptr<Geometry> Clone() const override { return std::make_shared<Polygon>(*this); }
  // Adds a member polygon: an exterior ring and its holes, each a closed or
  // open list of points (closed on adding).
  void AddPolygon(const std::vector<std::vector<host::Point>>& rings);
  // The member polygons (exterior ring with its holes), in OGR order.
  int32_t PartCount() const;
  std::shared_ptr<Polygon> Part(int32_t i) const;
  int32_t ExteriorRingCount() const { return PartCount(); }
  // Every ring's points, x then y, ring after ring (each ring's closing
  // point included), without a copy of the geometry.
  std::vector<double> VertexCoordinates() const;
  // The number of points of all rings, closing points included.
  int64_t PointCount() const;
  // Hands each ring to `visit`, member after member, the exterior ring of
  // each first: its points x then y as VertexCoordinates gives them, in a
  // buffer reused from ring to ring.
  void ForEachRing(const std::function<void(std::span<const double> xy, bool exterior)>& visit) const;
  // Appends copies of the member polygons of `other` as they are: no union,
  // so the caller vouches that they neither overlap nor share an edge.
  void AppendParts(const Polygon& other);
  // Puts the members and rings in their canonical order and starting points,
  // as Simplify leaves a polygon, without its repair: for a valid polygon
  // the two give the same.
  void Normalize();
  double Area() const;
};

class GeometryBag : public Geometry {
 public:
  std::string ClassName() const override { return "GeometryBag"; }
  int32_t GeometryType() const override { return geometry_type::Bag; }
  bool IsEmpty() const override { return members_.empty(); }
  int32_t Dimension() const override;
  std::shared_ptr<host::Geometry> Clone() const override;
  std::unique_ptr<OGRGeometry> ToOgr() const override;
  void SetFromOgr(const OGRGeometry* geometry) override;

  void AddGeometry(std::shared_ptr<host::Geometry> geometry) { members_.push_back(std::move(geometry)); }
  int32_t GeometryCount() const { return static_cast<int32_t>(members_.size()); }
  std::shared_ptr<host::Geometry> Geometry(int32_t i) const;

 private:
  std::vector<std::shared_ptr<host::Geometry>> members_;
};

}  // namespace host
