#pragma once
// The optional table of cluster statistics per cell of a land-facet run,
// comma-delimited or dBASE: for every valid cell its template and variable
// values, its coordinates, its memberships, its two best clusters, its
// confusion index and whether it lies outside every evaluation bin.
//
// It is written under a hidden partial name and takes the name the user
// chose only when the run ends: complete after a finished run, partial
// after a Stop (the cancel text says so); after an error it goes. An
// existing table of that name, in either form, is never written over.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/ToolContext.h"

namespace host {
class Row;
class RowCursor;
class Table;
}  // namespace host

namespace quarnel {

class PartialFile;
struct FuzzyValues;
struct LandFacetInputs;
struct LandFacetState;

// The value columns: the template, then each variable by its short name,
// each a valid dBASE name distinct (letter case ignored) from those before.
std::vector<std::string> CellTableValueColumns(const std::string& templateName,
                                               const std::vector<std::string>& shortNames);

class CellStatisticsTable {
 public:
  // Creates the table when the run asks for one; otherwise the table is
  // inactive and every call does nothing.
  CellStatisticsTable(const LandFacetInputs& inputs, LandFacetState& state, int32_t clusterCount);
  CellStatisticsTable(const CellStatisticsTable&) = delete;
  CellStatisticsTable& operator=(const CellStatisticsTable&) = delete;
  ~CellStatisticsTable();

  bool Active() const { return csv_.is_open() || table_ != nullptr; }
  // The comma-delimited form: its rows can be formatted anywhere, on any
  // thread, by AppendTextRow and handed over in order by AddText.
  bool WritesText() const { return csv_.is_open(); }
  // The text row of one valid cell, as AddRow writes it; valueCount values
  // in band order (template first).
  static void AppendTextRow(std::string& out, const double* bandValues, size_t valueCount, double x, double y,
                            bool inBins, const FuzzyValues& fuzzy);
  // Rows made by AppendTextRow, written as they are.
  void AddText(const char* rows, size_t size);
  // The values of one valid cell in band order (template first), then its
  // place and classification.
  void AddRow(const double* bandValues, double x, double y, bool inBins, const FuzzyValues& fuzzy);
  // After the last column of each raster row.
  void EndRasterRow();
  // A finished run: the table takes its name; a dBASE table is added to the
  // map and shown in a table window.
  void Finish(const ToolContext& context);
  // A Stop: the rows written so far take the table's name. Returns the line
  // the cancel text gets ("" without a table).
  std::string KeepPartial();
  // Any other end: what was written goes.
  void Discard() noexcept;

 private:
  void Close();
  void OpenCsv(const std::vector<std::string>& valueColumns, int32_t clusterCount);
  void OpenDbase(const LandFacetInputs& inputs, const std::vector<std::string>& valueColumns, int32_t clusterCount);

  LandFacetState& state_;
  std::unique_ptr<PartialFile> partial_;
  std::ofstream csv_;
  std::string row_;
  std::shared_ptr<host::Table> table_;
  std::shared_ptr<host::Row> buffer_;
  std::shared_ptr<host::RowCursor> cursor_;
  std::vector<int32_t> valueIndexes_, clusterIndexes_;
  int32_t xIndex_ = -1, yIndex_ = -1, firstIndex_ = -1, secondIndex_ = -1, confusionIndex_ = -1, outlierIndex_ = -1;
  size_t valueCount_ = 0;
};

}  // namespace quarnel
