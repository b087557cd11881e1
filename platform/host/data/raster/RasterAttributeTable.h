#pragma once
// A band's GDAL raster attribute table seen as a host table: field 0 is the
// synthetic "OID" (the row index), then the table's columns.

#include <memory>

#include "platform/host/data/table/Table.h"

namespace host {

class RasterBand;
struct StatsResult;

// The band's table (error 20001 when it has none, or when its table gives
// no row a value: neither a "Value" or min-max column nor one row per bin).
std::shared_ptr<Table> OpenRasterAttributeTable(const std::shared_ptr<RasterBand>& band);
bool BandHasAttributeTable(RasterBand& band);
// Whether the band holds any table at all, one without values included:
// what a new value attribute table must not replace.
bool BandHoldsAnyTable(RasterBand& band);
// Builds the value attribute table ("Value", "Count") of an integer band that
// has none, when it has at most 65536 distinct values. `stats`, the band's
// exact statistics, give the counts without a pass over the cells when
// their histogram counted each value.
void BuildValueAttributeTable(RasterBand& band, const StatsResult* stats = nullptr);

}  // namespace host
