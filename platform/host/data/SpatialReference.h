#pragma once
// Spatial references: OGR spatial references in traditional GIS axis order.
// A dataset without a CRS has none (null); a local/engineering CRS is the
// distinct "unknown" kind.

#include <memory>
#include <string>

#include "platform/host/Error.h"

class OGRSpatialReference;

namespace host {

class SpatialReference : public Object {
 public:
  explicit SpatialReference(const OGRSpatialReference& srs);
  ~SpatialReference() override;
  std::string ClassName() const override { return "SpatialReference"; }

  virtual std::string Name() const;
  std::shared_ptr<SpatialReference> Clone() const;
  // The same reference as GDAL compares them, names aside: the same datum
  // (ellipsoid, prime meridian, shift to WGS 84) and the same projection and
  // parameters, whatever the references, datums and ellipsoids are called.
  // A datum whose name is missing or "unknown" takes the other's; names
  // that differ only as ESRI and EPSG spell them ("D_WGS_1984", "WGS84",
  // "WGS_1984") agree, so a GRID or shapefile written from a raster, which
  // holds its reference in ESRI's form, is in the raster's reference.
  bool IsEqual(const SpatialReference& other) const;
  bool IsXYPrecisionEqual(const SpatialReference&) const { return true; }
  void SetDefaultXYDomain() {}
  std::string ExportToWkt() const;
  std::string ExportToEsriWkt() const;

  const OGRSpatialReference& Ogr() const { return *srs_; }

 private:
  std::unique_ptr<OGRSpatialReference> srs_;
};

class ProjectedCoordinateSystem : public SpatialReference {
 public:
  using SpatialReference::SpatialReference;
  std::string ClassName() const override { return "ProjectedCoordinateSystem"; }
};

class GeographicCoordinateSystem : public SpatialReference {
 public:
  using SpatialReference::SpatialReference;
  std::string ClassName() const override { return "GeographicCoordinateSystem"; }
};

class UnknownCoordinateSystem : public SpatialReference {
 public:
  using SpatialReference::SpatialReference;
  std::string ClassName() const override { return "UnknownCoordinateSystem"; }
  std::string Name() const override { return "Unknown"; }
};

// The right kind for an OGR spatial reference; null for a null or empty one.
std::shared_ptr<SpatialReference> MakeSpatialReference(const OGRSpatialReference* srs);
// From WKT (any dialect OGR reads); empty text gives null.
std::shared_ptr<SpatialReference> SpatialReferenceFromWkt(const std::string& wkt);
std::shared_ptr<SpatialReference> SpatialReferenceFromEpsg(int code);

// Both null → equal; one null → different; else IsEqual.
bool SameSpatialReference(const std::shared_ptr<SpatialReference>& a, const std::shared_ptr<SpatialReference>& b);

}  // namespace host
