/*
 * Wraps OGR spatial references as projected, geographic or unknown objects, and builds them from
 * WKT, EPSG codes or existing OGR references. The builders and Clone all end in
 * MakeSpatialReference, which alone picks the class and turns an empty reference into null.
 * Equality is left to OGR first and then retried with the datum names aligned, because the same
 * datum can be spelled in different ways.
 */
#include "platform/host/data/SpatialReference.h"

#include <cpl_conv.h>
#include <ogr_spatialref.h>

#include <cctype>
#include <memory>
#include <string>

#include "platform/host/data/GdalSupport.h"

namespace host {

// The reference is copied, so setting the axis order here leaves the caller's object unchanged.
SpatialReference::SpatialReference(const OGRSpatialReference& srs) : srs_(std::make_unique<OGRSpatialReference>(srs)) {
  srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
}

SpatialReference::~SpatialReference() = default;

std::string SpatialReference::Name() const {
  const char* name = srs_->GetName();
  return name ? name : "";
}

// The class is chosen afresh from the content, so an empty reference clones to null.
std::shared_ptr<SpatialReference> SpatialReference::Clone() const { return MakeSpatialReference(srs_.get()); }

namespace {

const char* const kSameOptions[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                    "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};

std::string DatumName(const OGRSpatialReference& s) {
  const char* name = s.GetAttrValue("DATUM");
  return name ? name : "";
}

// A datum name as both spellings agree on: upper case, letters and digits
// only, without ESRI's "D_"; empty for a datum without a name of its own.
std::string DatumKey(std::string name) {
  // "D_WGS_1984" loses its prefix and underscores and becomes "WGS1984"; "WGS84" is mapped to the
  // same key below.
  if (name.size() > 2 && (name[0] == 'D' || name[0] == 'd') && name[1] == '_') name = name.substr(2);
  std::string key;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (key == "UNKNOWN" || key == "UNNAMED" || key == "NONE") return "";
  if (key == "WGS84") return "WGS1984";
  return key;
}

// `s` with the datum called `name`; null when its text cannot be read back.
std::unique_ptr<OGRSpatialReference> WithDatumName(const OGRSpatialReference& s, const std::string& name) {
  char* wkt = nullptr;
  if (s.exportToWkt(&wkt) != OGRERR_NONE || !wkt) {
    // The export may have allocated text even when it failed, so it is freed on this path too.
    CPLFree(wkt);
    return nullptr;
  }
  std::string text = wkt;
  CPLFree(wkt);
  const size_t at = text.find("DATUM[\"");
  if (at == std::string::npos) return nullptr;
  // Skips the seven characters of DATUM[" so that only the text between the quotes is replaced.
  const size_t from = at + 7, to = text.find('"', from);
  if (to == std::string::npos) return nullptr;
  text.replace(from, to - from, name);
  auto renamed = std::make_unique<OGRSpatialReference>();
  if (renamed->importFromWkt(text.c_str()) != OGRERR_NONE) return nullptr;
  return renamed;
}

}  // namespace

// Compares as they stand, then rules out datums whose keys are both known and differ, and last
// compares again with the other's datum renamed to this one's. "WGS_1984" against "D_WGS_1984"
// shares the key "WGS1984", so the renamed copy decides. An empty key rules nothing out, and a
// failed rename counts as different.
bool SpatialReference::IsEqual(const SpatialReference& other) const {
  if (srs_->IsSame(other.srs_.get(), kSameOptions)) return true;
  const std::string mine = DatumName(*srs_), theirs = DatumName(*other.srs_);
  if (mine == theirs) return false;  // named alike and still different
  const std::string a = DatumKey(mine), b = DatumKey(theirs);
  if (!a.empty() && !b.empty() && a != b) return false;
  CplCapture quiet;
  const auto renamed = WithDatumName(*other.srs_, mine);
  return renamed && srs_->IsSame(renamed.get(), kSameOptions);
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
  // A local reference is recognised first; whatever is neither projected nor geographic, such as a
  // geocentric one, also ends as the unknown kind.
  if (srs->IsLocal()) return std::make_shared<UnknownCoordinateSystem>(*srs);
  if (srs->IsProjected()) return std::make_shared<ProjectedCoordinateSystem>(*srs);
  if (srs->IsGeographic()) return std::make_shared<GeographicCoordinateSystem>(*srs);
  return std::make_shared<UnknownCoordinateSystem>(*srs);
}

std::shared_ptr<SpatialReference> SpatialReferenceFromWkt(const std::string& wkt) {
  if (wkt.empty()) return nullptr;
  CplCapture capture;
  OGRSpatialReference srs;
  // Accepts whatever SetFromUserInput understands, which is more than WKT, for example
  // "EPSG:4326".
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
