#pragma once
// A where clause in OGR's own SQL dialect, compiled against one layer. A
// GeoPackage layer hands its attribute filter to SQLite as it stands, where
// a "filter" can call functions that write (DisableSpatialIndex), recurse
// without end or fail only as the rows are read; here every layer's filter
// is what a shapefile's is: an attribute expression, evaluated by OGR.

#include <memory>
#include <string>

class OGRFeature;
class OGRFeatureQuery;
class OGRLayer;

namespace host {

class OgrAttributeFilter {
 public:
  // `where` as OGR takes it (after TranslateWhereClause); `shown` as the
  // caller gave it, for the message. Error 5 "Invalid where clause '<shown>'"
  // with OGR's reason when OGR's dialect does not take it, and when a LIKE
  // pattern has more wildcards than can be matched in bounded time.
  OgrAttributeFilter(OGRLayer& layer, const std::string& where, const std::string& shown);
  ~OgrAttributeFilter();
  OgrAttributeFilter(const OgrAttributeFilter&) = delete;
  OgrAttributeFilter& operator=(const OgrAttributeFilter&) = delete;

  // Whether the feature (of the layer the filter was compiled for) passes.
  bool Takes(OGRFeature& feature);

 private:
  std::unique_ptr<OGRFeatureQuery> query_;
};

// OGR's matching of LIKE tries every split of the text at each "%" that is
// followed by more of the pattern: at most this many such "%" keep it within
// the square of the text's length.
inline constexpr int kMaxInnerLikeWildcards = 2;

}  // namespace host
