#pragma once
// Pass 2 of the export: the band stack read row by row, each cell with data
// in every band written to the table of its template category.

#include <string>
#include <vector>

namespace host {
class Raster;
}

namespace quarnel {

class CategoryTables;
class ExportProgress;
struct ExportCategories;

// Rows top to bottom, cells left to right. A template value that no row of
// the attribute table has ends the pass with an error naming the value and
// the cell. A cell equal to its band's entry of `noData` (NaN: none), or
// not a finite number, gives no record; a Float64 cell is written as a
// 32-bit float where one holds it, as every float band is.
void ExtractCellValues(host::Raster& stack, const std::vector<double>& noData, ExportCategories& categories,
                       CategoryTables& tables, ExportProgress& progress, const std::string& templateLabel);

}  // namespace quarnel
