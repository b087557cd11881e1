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
