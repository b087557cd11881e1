#pragma once
// The cells of one category of a band with an attribute table, as the
// region raster the statistics jobs turn into sample points. The category
// is selected by the value list's own rule: a text category is every row
// whose text equals it when letter case is ignored (the list shows such
// texts once), a numeric category every row holding that number.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {
class Raster;
class SpatialReference;
class Table;
}  // namespace host

namespace quarnel {

struct RasterRegionRecord;

// Valid (1, or 0 where the category's value is 0) on the category's cells,
// NoData elsewhere; projected into `target` by nearest neighbour when the
// band lies in another spatial reference. A band without an attribute
// table is an error.
std::shared_ptr<host::Raster> MakeCategoryRegion(const RasterRegionRecord& region,
                                                 const std::shared_ptr<host::SpatialReference>& target);

// Every text of the field in the table that equals `value` when ASCII
// letter case is ignored, each once, in table order; the value itself when
// no row holds one.
std::vector<std::string> CategorySpellings(const std::shared_ptr<host::Table>& table, int32_t fieldIndex,
                                           const std::string& value);

// The where clause that selects those rows: the field name in the
// delimiters `bracketCode` gives (1 double quotes, 2 square brackets, any
// other none), " = " and each spelling in single quotes with an apostrophe
// doubled, several joined by " OR ".
std::string CategoryWhereClause(const std::string& fieldName, int32_t bracketCode,
                                const std::vector<std::string>& spellings);

}  // namespace quarnel
