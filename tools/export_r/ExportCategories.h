#pragma once
// The categories of an export: one per row of the template's attribute
// table, with the path of the table it will be written to, found by the
// numeric value of a template cell.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/Variant.h"

namespace host {
class RasterBand;
class VariantArray;
}  // namespace host

namespace quarnel {

struct CategoryRecord {
  host::Variant Value;                   // the row's "Value", as the table gives it
  std::vector<host::Variant> RowValues;  // every field of the row, in field order
  std::string OutputFolder;
  std::string TableName;  // the file name of TablePath
  std::string TablePath;  // folder + "/FuzzyData_Class" + value text + extension, made unique
  std::shared_ptr<host::VariantArray> FieldDefinitions;  // dBASE columns (set with the columns)
  bool Opened = false;                                   // its table was made at its first cell with data in every band
};

struct ExportCategories {
  std::vector<CategoryRecord> Records;  // in the attribute table's row order
  std::vector<std::string> FieldNames;  // of the attribute table, in field order
  // Category keys are numbers: a value as a template cell holds it (rounded
  // to single precision for a floating-point template), never its text.
  std::unordered_map<double, int32_t> Index;
  bool FloatTemplate = false;

  // The record of a template cell value; -1 when no row has it.
  int32_t Find(double cellValue) const;
  double KeyOf(double value) const;
};

// "FuzzyData_Class" + the value's text + ".dbf" or ".csv" in folder, the
// first such name that does not exist (a .csv also avoids a folder of the
// bare name).
std::string CategoryTablePath(const std::string& folder, const std::string& valueText, bool dbase);

// Phase 2: the template band's attribute table read in row order. A band
// without a table, a table without a "Value" field, or a value that occurs
// twice is an error naming the template. floatTemplate: the template's
// cells are single-precision floating point.
ExportCategories ReadExportCategories(const std::shared_ptr<host::RasterBand>& templateBand,
                                      const std::string& templateLabel, const std::string& outputFolder, bool dbase,
                                      bool floatTemplate);

}  // namespace quarnel
