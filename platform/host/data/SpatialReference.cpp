#include "platform/host/data/SpatialReference.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

#include "platform/host/data/GdalSupport.h"

namespace host {

SpatialReference::SpatialReference(const OGRSpatialReference& srs) : srs_(std::make_unique<OGRSpatialReference>(srs)) {
  srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
}

SpatialReference::~SpatialReference() = default;

std::string SpatialReference::Name() const {
  const char* name = srs_->GetName();
  return name ? name : "";
}

std::shared_ptr<SpatialReference> SpatialReference::Clone() const { return MakeSpatialReference(srs_.get()); }

bool SpatialReference::IsEqual(const SpatialReference& other) const {
  const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                           nullptr};
  return srs_->IsSame(other.srs_.get(), options) != 0;
}

std::string SpatialReference::ExportToWkt() const {
  char* wkt = nullptr;
  srs_->exportToWkt(&wkt);
  std::string out = wkt ? wkt : "";
  CPLFree(wkt);
  return out;
}

std::string SpatialReference::ExportToEsriWkt() const {
  char* wkt = nullptr;
  const char* options[] = {"FORMAT=WKT1_ESRI", nullptr};
  srs_->exportToWkt(&wkt, options);
  std::string out = wkt ? wkt : "";
  CPLFree(wkt);
  return out;
}

std::shared_ptr<SpatialReference> MakeSpatialReference(const OGRSpatialReference* srs) {
  if (!srs || srs->IsEmpty()) return nullptr;
  if (srs->IsLocal()) return std::make_shared<UnknownCoordinateSystem>(*srs);
  if (srs->IsProjected()) return std::make_shared<ProjectedCoordinateSystem>(*srs);
  if (srs->IsGeographic()) return std::make_shared<GeographicCoordinateSystem>(*srs);
  return std::make_shared<UnknownCoordinateSystem>(*srs);
}

std::shared_ptr<SpatialReference> SpatialReferenceFromWkt(const std::string& wkt) {
  if (wkt.empty()) return nullptr;
  CplCapture capture;
  OGRSpatialReference srs;
  if (srs.SetFromUserInput(wkt.c_str()) != OGRERR_NONE)
    ThrowError(err::InvalidArgument, "SpatialReference", "Cannot read the spatial reference", &capture);
  return MakeSpatialReference(&srs);
}

std::shared_ptr<SpatialReference> SpatialReferenceFromEpsg(int code) {
  CplCapture capture;
  OGRSpatialReference srs;
  if (srs.importFromEPSG(code) != OGRERR_NONE)
    ThrowError(err::InvalidArgument, "SpatialReference", "Unknown EPSG code " + std::to_string(code), &capture);
  return MakeSpatialReference(&srs);
}

bool SameSpatialReference(const std::shared_ptr<SpatialReference>& a, const std::shared_ptr<SpatialReference>& b) {
  if (!a && !b) return true;
  if (!a || !b) return false;
  return a->IsEqual(*b);
}

}  // namespace host
