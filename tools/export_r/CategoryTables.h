#pragma once
// The tables of the categories: dBASE tables or comma-delimited files, one
// column per band of the stack after the template, made at a category's
// first cell with data in every band and written record by record, each
// under a hidden partial name that it leaves for its own once complete.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ToolContext.h"

namespace host {
class Table;
class RowCursor;
class Row;
}  // namespace host

namespace quarnel {

struct ExportCategories;
struct ExportRequest;

// The column names: the rasters' labels, then the feature layers' names,
// each a dBASE field name unlike the ones before it.
std::vector<std::string> ExportColumnNames(const ExportRequest& request);

class CategoryTables {
 public:
  // dBASE columns hold up to 20 digits with 8 decimals (elevations in metres
  // and much more); a value that does not fit ends the export naming the
  // table, the column and the value.
  static constexpr int32_t kPrecision = 20;
  static constexpr int32_t kScale = 8;

  CategoryTables(ExportCategories& categories, std::vector<std::string> columns, bool dbase);
  ~CategoryTables();
  CategoryTables(const CategoryTables&) = delete;
  CategoryTables& operator=(const CategoryTables&) = delete;

  const std::vector<std::string>& Columns() const { return columns_; }
  bool IsOpen(int32_t category) const { return open_[category] != nullptr; }
  // Makes the category's table (under a new unique name should its name have
  // been taken since the categories were read) and writes the header.
  void Open(int32_t category);
  // One record: values[k] is column k's value.
  void AddRecord(int32_t category, const double* values);
  // The end of a row of the stack: dBASE rows are flushed.
  void EndRow();
  // Phase 10 for one category: the file closed, or the dBASE table flushed,
  // added to the focus map and shown in a table window.
  void Finish(int32_t category, const ToolContext& context);
  // A Stop: every table still open is closed and takes its name with the
  // records written so far. Returns their paths.
  std::vector<std::string> KeepPartial();
  // Any other end of the run: every table still open is closed and goes.
  void DiscardAll() noexcept;

 private:
  struct OpenTable;
  void OpenDBase(int32_t category, OpenTable& table);
  void Close(OpenTable& table);

  ExportCategories& categories_;
  std::vector<std::string> columns_;
  bool dbase_;
  std::vector<std::unique_ptr<OpenTable>> open_;
  std::vector<int32_t> openList_;  // categories open, in opening order
  std::string line_;
};

}  // namespace quarnel
