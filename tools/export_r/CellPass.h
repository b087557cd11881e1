#pragma once
// Pass 2 of the export: the band stack read row by row, each cell with data
// in every band written to the table of its template category.

#include <string>

namespace host {
class Raster;
}

namespace quarnel {

class CategoryTables;
class ExportProgress;
struct ExportCategories;

// Rows top to bottom, cells left to right. A template value that no row of
// the attribute table has ends the pass with an error naming the value and
// the cell.
void ExtractCellValues(host::Raster& stack, ExportCategories& categories, CategoryTables& tables,
                       ExportProgress& progress, const std::string& templateLabel);

}  // namespace quarnel
