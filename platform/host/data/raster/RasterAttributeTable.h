#pragma once
// A band's GDAL raster attribute table seen as a host table: field 0 is the
// synthetic "OID" (the row index), then the table's columns.

#include <memory>
#include <string>

#include "platform/host/data/table/Table.h"

namespace host {

class RasterBand;
struct StatsResult;

// The band's table (error 20001 when it has none, or when its table gives
// no row a value: neither a column of usage min-max, an integer column
// named "Value" or "ID" (any type for "Value"), nor one row per bin). A band
// without such a table whose GDAL category names name some values has a
// read-only table of them ("Value", "Name"), one row per named value.
std::shared_ptr<Table> OpenRasterAttributeTable(const std::shared_ptr<RasterBand>& band);
bool BandHasAttributeTable(RasterBand& band);
// Why the band has no table the tools can use, in words for a user ("it has
// no attribute table"); empty when it has one.
std::string WhyNoAttributeTable(RasterBand& band);
// Whether the band holds any table at all, one without values included:
// what a new value attribute table must not replace.
bool BandHoldsAnyTable(RasterBand& band);
// Builds the value attribute table ("Value", "Count") of an integer band that
// has none, when it has at most 65536 distinct values. `stats`, the band's
// exact statistics, give the counts without a pass over the cells when
// their histogram counted each value.
void BuildValueAttributeTable(RasterBand& band, const StatsResult* stats = nullptr);

}  // namespace host
