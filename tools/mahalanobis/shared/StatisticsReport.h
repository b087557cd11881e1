#pragma once
// The texts of the statistics matrices report: the three sections of the
// parameter header, the note on incomplete points, the failure blocks and
// the block of saved tables. Lines end with CR LF.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/mahalanobis/shared/WizardRecords.h"

namespace quarnel {

struct SampleStatistics;

// The five statistics tables in report and save order.
enum class StatisticsTable { Means, Covariance, InverseCovariance, Correlation, Spearman };
inline constexpr std::array<StatisticsTable, 5> kStatisticsTables = {
    StatisticsTable::Means, StatisticsTable::Covariance, StatisticsTable::InverseCovariance,
    StatisticsTable::Correlation, StatisticsTable::Spearman};

// What each table is called where.
struct StatisticsTableTexts {
  const char* title;         // handed to CreateTables: "Mean Vector", ...
  const char* optionLabel;   // header section 2: "  Mean Vector Saved:", ...
  const char* savedLabel;    // saved-tables block: "  --> Mean Vector:", ...
  const char* progressLine;  // meter details: " --> Saving Mean Vector Table...", ...
};
const StatisticsTableTexts& TextsOf(StatisticsTable table);

// The options of the five tables, null where a table is not saved.
using TableOptionsSet = std::array<std::shared_ptr<TableSaveOptions>, 5>;

// "Sample Point Source Options:" ... for a point source, or a raster
// category whose field is named fieldName.
std::string SourceSection(const SampleSourceResult& source, const std::string& fieldName);
// "Save Statistical Tables Options:" ...
std::string SaveOptionsSection(const TableOptionsSet& options);
// "Mahalanobis Input Variable Options:" ...
std::string VariablesSection(const MahalVariableList& variables);

// "Note:  Only <used> of <total> sample points had non-null values for all input variables..."
std::string IncompletePointsNote(int32_t used, int32_t total);

// "Operation Failed:" and 32 hyphens.
std::string FailureHead();
// The report of a run an error ended (the error report has shown the error),
// followed by the text the run had written so far.
std::string ErrorEnding(const std::string& textSoFar);
// The report of sampling that gave no mean vector or covariance matrix, from
// sample points or from the region of the raster band `bandName`, ending in
// the sampling's outcome; when no point was used it says why, naming the
// variables `variables` ("Mahalanobis Variable", "Variable").
std::string SampleFailure(const SampleStatistics& statistics, bool fromPoints, const std::string& bandName,
                          const std::string& variables);
// The block of a covariance that could not be inverted (status 1, 2 or 3),
// with the wanted mean-vector and covariance texts.
std::string InversionFailure(uint8_t status, const std::string& meanText, const std::string& covarianceText);

// One table of the saved-tables block: written at `writtenPath` with its
// layout lines, or not saved (an empty writtenPath) though planned at
// `plannedPath`.
std::string SavedTableEntry(StatisticsTable table, const std::string& writtenPath, const std::string& plannedPath,
                            const std::string& layout);
// The block around the entries.
std::string SavedTablesBlock(const std::string& entries);

}  // namespace quarnel
