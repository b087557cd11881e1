#pragma once
// Writing one statistics matrix as a table: the format every statistics
// table of the system has, which the matrix class reads back (every field
// but the object identifier a column, every record a row).
//
// - Mean-vector layout: one field "Means", record r the mean of variable r.
// - Matrix layout: one field per variable, named from the variable's name
//   as a dBASE field name unique (ignoring case) within the table; record r,
//   field c the element (r, c).
// Fields are Doubles; in a dBASE table each table's width and decimals keep
// every value to 15 significant digits.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {
class Application;
class MapDocument;
class Table;
}  // namespace host

namespace quarnel {

class Matrix_kel;

// Width and decimals of a dBASE numeric field that holds every value with
// 15 significant digits and stays a real (at least one decimal), within the
// format's 255 characters.
struct DbaseNumberFormat {
  int32_t width = 0;
  int32_t decimals = 0;
};
DbaseNumberFormat DbaseNumberFormatFor(const std::vector<double>& values);

// Writes the matrix into a new table (kind 1 dBASE in the folder `path`,
// 2 file geodatabase `path`), adds it to the document's map as a standalone
// table and opens its table window. `report` receives where each variable
// went. An existing table is replaced only after the user's Yes and only
// once the new one is written. Returns the table written, or null after the
// "Failed to create <label> Table!" box (nothing written, added or opened).
// Errors go on to the caller.
std::shared_ptr<host::Table> CreateTables(const Matrix_kel& matrix, bool meanVectorLayout, std::string path,
                                          std::string name, int32_t kind, const std::string& label,
                                          const std::shared_ptr<host::MapDocument>& document,
                                          const std::shared_ptr<host::Application>& application, std::string& report,
                                          const std::vector<std::string>& variableNames);

}  // namespace quarnel
