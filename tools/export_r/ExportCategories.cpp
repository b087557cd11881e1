/*
 * Builds the list of categories from the template's attribute table and finds them again by cell
 * value. Reading and lookup both go through KeyOf, which is what lets a value stored in the table
 * match the same value read from a cell. Index holds positions in Records, so the records must
 * keep their order once read.
 */
#include "tools/export_r/ExportCategories.h"

#include <cmath>

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "common/Paths.h"
#include "common/TextHelpers.h"
#include "common/UniqueNames.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"

namespace quarnel {

// A table may give 0.1 in double precision where a float cell holds about 0.1000000015, and
// rounding both makes them equal. Integer templates skip this, as 16777217 would otherwise merge
// with 16777216.
double ExportCategories::KeyOf(double value) const {
  return FloatTemplate ? static_cast<double>(static_cast<float>(value)) : value;
}

int32_t ExportCategories::Find(double cellValue) const {
  auto it = Index.find(KeyOf(cellValue));
  return it == Index.end() ? -1 : it->second;
}

std::string CategoryTablePath(const std::string& folder, const std::string& valueText, bool dbase) {
  const std::string path = folder + "/FuzzyData_Class" + valueText + (dbase ? ".dbf" : ".csv");
  return dbase ? MakeUniquedBASEName(path) : MakeUniqueShapeFilename(path);
}

ExportCategories ReadExportCategories(const std::shared_ptr<host::RasterBand>& templateBand,
                                      const std::string& templateLabel, const std::string& outputFolder, bool dbase,
                                      bool floatTemplate) {
  ExportCategories categories;
  categories.FloatTemplate = floatTemplate;
  auto table = ReturnBandAttributeTable(templateBand);
  if (!table)
    RaiseError(host::err::InvalidArgument, "The template raster '" + templateLabel + "' has no attribute table");
  auto fields = table->Fields();
  int32_t valueField = -1;
  for (int32_t i = 0; i < fields->FieldCount(); ++i) {
    const std::string name = fields->Field(i)->Name();
    categories.FieldNames.push_back(name);
    // Five characters ending in "Value" means equal to it, ignoring case. If several fields match,
    // the last one is used.
    if (name.size() == 5 && EndsWithIgnoringCase(name, "Value")) valueField = i;
  }
  if (valueField < 0)
    RaiseError(host::err::InvalidArgument,
               "The attribute table of the template raster '" + templateLabel + "' has no field \"Value\"");
  auto cursor = table->Search(nullptr, false);
  while (auto row = cursor->NextRow()) {
    CategoryRecord record;
    for (int32_t i = 0; i < fields->FieldCount(); ++i) record.RowValues.push_back(row->Value(i));
    record.Value = record.RowValues[valueField];
    const double value = record.Value.ToDouble();
    // A NaN key would never be found again, nor noticed as a duplicate.
    if (!std::isfinite(value))
      RaiseError(host::err::InvalidArgument, "The attribute table of the template raster '" + templateLabel +
                                                 "' holds the value " + record.Value.ToString() +
                                                 ", which no cell can have");
    const double key = categories.KeyOf(value);
    // The check is on the rounded key, so two values of a float template that differ only beyond
    // single precision count as duplicates.
    if (categories.Index.count(key))
      RaiseError(host::err::DuplicateKey, "The value " + record.Value.ToString() +
                                              " occurs twice in the attribute table of the template " + "raster '" +
                                              templateLabel + "'");
    record.OutputFolder = outputFolder;
    // The name is unique only against what exists now, since no file is made yet.
    // CategoryTables::Open checks again.
    record.TablePath = CategoryTablePath(outputFolder, record.Value.ToString(), dbase);
    record.TableName = ReturnFilename(record.TablePath);
    // The size before the push is the position the record is about to take.
    categories.Index.emplace(key, static_cast<int32_t>(categories.Records.size()));
    categories.Records.push_back(std::move(record));
  }
  return categories;
}

}  // namespace quarnel
