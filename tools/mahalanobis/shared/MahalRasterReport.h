#pragma once
// The texts of the Mahalanobis raster report: the rich-text sections of the
// complete report (source and table options, output layer, the mean vector
// and covariance in Courier), the plain statistics text a run keeps while it
// works, and the rich-text forms of a stopped run. Every name, path and
// value put into rich text is escaped; the fixed texts are the report's own.
// Lines end with CR LF.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/mahalanobis/shared/WizardRecords.h"

namespace quarnel {

// The four tables a run may save, in report and save order.
enum class RasterReportTable { Means, Covariance, InverseCovariance, Correlation };
inline constexpr std::array<RasterReportTable, 4> kRasterReportTables = {
    RasterReportTable::Means, RasterReportTable::Covariance, RasterReportTable::InverseCovariance,
    RasterReportTable::Correlation};

struct RasterReportTableTexts {
  const char* title;         // handed to CreateTables: "Mean Vector", ...
  const char* optionLabel;   // table options: "\par   Mean Vector Saved:", ...
  const char* savedLabel;    // saved-tables list: "  -- Mean Vector:", ...
  const char* progressLine;  // meter details: " --> Saving Mean Vector Table...", ...
};
const RasterReportTableTexts& TextsOf(RasterReportTable table);

// Where a table was written: the name, the folder or geodatabase and the
// full path (null where the table was not written).
struct WrittenTable {
  std::string TableName, WorkspacePath, FullPath;
};
using WrittenTables = std::array<std::shared_ptr<WrittenTable>, 4>;

// The source of the statistics. fieldName: the category field of a raster
// source; the table names: those of an existing-tables source.
struct ReportSource {
  const SampleSourceResult* source = nullptr;
  std::string fieldName;
  std::string meanTableName, covarianceTableName;
  bool exactCellValue = true;
};

// "\par\b Source for Mean Vector and Covariance Matrix\b0 " ... the 35-hyphen
// rule, then the table options of the tables written and the 41-hyphen rule.
std::string SourceAndTablesSection(const ReportSource& source, const WrittenTables& written);

// "\par \pard\b New Mahalanobis Data Layer Options:\b0" ... one line per variable.
std::string LayerSection(const VariablesResult& variables);

// The mean and covariance texts as "\par     " lines.
std::string StatisticsLines(const std::string& meanText, const std::string& covarianceText);

// The whole rich-text report of a finished run.
std::string CompleteRasterReport(const std::string& layerSection, const std::string& statisticsLines,
                                 const std::string& sourceSection, const std::string& timeBlock);

// A stopped run: the report's header, the plain text so far as lines, then
// the cancel note (which closes the document).
std::string StoppedRasterReport(const std::string& textSoFar, const std::string& cancelNote);

// "Note:  Only <used> of <total> sample points had non-null values for all
// Mahalanobis input variables..." and a blank line.
std::string UsedPointsNote(int32_t used, int32_t total);

// The plain saved-tables list of the statistics text, from its entries.
std::string SavedTablesList(const std::string& entries);
std::string SavedTableEntry(RasterReportTable table, const std::string& writtenPath, const std::string& log);

}  // namespace quarnel
