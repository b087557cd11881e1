#include "tools/mahalanobis/shared/StatisticsReport.h"

#include "platform/host/app/Layer.h"
#include "platform/host/data/Field.h"
#include "platform/os/Locale.h"
#include "tools/mahalanobis/shared/ExtractStatMatrices.h"

namespace quarnel {

namespace {

constexpr const char* kStatisticsReportCrLf = "\r\n";
const std::string kSectionRule(41, '-');
const std::string kTablesRule(49, '-');

std::string StatisticsReportCounted(int32_t n) { return os::FormatNumber(n, "#,##0"); }

std::string Section(const std::string& opening, const std::string& content) {
  return opening + kStatisticsReportCrLf + content + kStatisticsReportCrLf + kSectionRule + kStatisticsReportCrLf;
}

}  // namespace

const StatisticsTableTexts& TextsOf(StatisticsTable table) {
  static const StatisticsTableTexts texts[] = {
      {"Mean Vector", "  Mean Vector Saved:", "  --> Mean Vector:", " --> Saving Mean Vector Table..."},
      {"Covariance Matrix",
       "  Covariance Matrix Saved:", "  --> Covariance Matrix:", " --> Saving Covariance Matrix Table..."},
      {"Inverse Covariance Matrix", "  Inverse Covariance Matrix Saved:", "  --> Inverse Covariance Matrix:",
       " --> Saving Inverse Covariance Matrix Table..."},
      {"Correlation Matrix",
       "  Correlation Matrix Saved:", "  --> Correlation Matrix:", " --> Saving Correlation Matrix Table..."},
      {"Spearman's Rank Correlation Matrix", "  Spearman's Rank Correlation (Rho) Matrix Saved:",
       "  --> Spearman's Rank Correlation Matrix:", " --> Saving Spearman's Rank Correlation Matrix Table..."},
  };
  return texts[static_cast<size_t>(table)];
}

std::string SourceSection(const SampleSourceResult& source, const std::string& fieldName) {
  std::string content;
  if (source.SourceKind == kSourcePoints && source.Points) {
    const PointSourceRecord& points = *source.Points;
    content = "--> Source = Point Layer [" + (points.Layer ? points.Layer->Name() : std::string()) + "]" +
              kStatisticsReportCrLf;
    if (points.UseAllPoints) {
      content += "    Option to use All Points (n = " + StatisticsReportCounted(points.FeatureCount) + ")";
    } else {
      content += "    Option to use Selected Points (n = " + StatisticsReportCounted(points.SelectedCount) + " of " +
                 StatisticsReportCounted(points.FeatureCount) + ")";
    }
  } else if (source.Region) {
    const RasterRegionRecord& region = *source.Region;
    content = "--> Source = Raster Layer [" + region.BandName + "]" + kStatisticsReportCrLf +
              "  Field Name = " + fieldName + " at Index #" + std::to_string(region.FieldIndex) +
              kStatisticsReportCrLf + "  Search Value = " + region.Value.ToString() +
              "  [Is String = " + (region.IsTextField ? "True" : "False") + "]";
  }
  return Section("Sample Point Source Options:", content);
}

std::string SaveOptionsSection(const TableOptionsSet& options) {
  std::string content;
  for (StatisticsTable table : kStatisticsTables) {
    const auto& option = options[static_cast<size_t>(table)];
    if (!option) continue;
    content += std::string(TextsOf(table).optionLabel) + kStatisticsReportCrLf +
               "    Table Name = " + option->TableName + kStatisticsReportCrLf +
               "    WS Path = " + option->WorkspacePath + kStatisticsReportCrLf +
               "    Full Path = " + option->FullPath + kStatisticsReportCrLf;
  }
  if (content.empty()) content = std::string("No ancillary tables saved...") + kStatisticsReportCrLf;
  // The content already ends its last line.
  return "Save Statistical Tables Options:" + std::string(kStatisticsReportCrLf) + content + kStatisticsReportCrLf +
         kSectionRule + kStatisticsReportCrLf;
}

std::string VariablesSection(const MahalVariableList& variables) {
  std::string content;
  int32_t number = 0;
  for (const auto& variable : variables) {
    ++number;
    if (variable->IsRaster()) {
      content += "   " + std::to_string(number) + "] RASTER: " + variable->DisplayName + kStatisticsReportCrLf;
    } else {
      content += "   " + std::to_string(number) + "] POLYGON FEATURE LAYER: " + variable->DisplayName +
                 kStatisticsReportCrLf +
                 "       Attribute Field:  Name = " + (variable->Field ? variable->Field->Name() : std::string()) +
                 kStatisticsReportCrLf;
    }
  }
  return "Mahalanobis Input Variable Options:" + std::string(kStatisticsReportCrLf) + content + kStatisticsReportCrLf +
         kSectionRule + kStatisticsReportCrLf;
}

std::string IncompletePointsNote(int32_t used, int32_t total) {
  return "Note:  Only " + std::to_string(used) + " of " + std::to_string(total) +
         " sample points had non-null values for all input variables..." + kStatisticsReportCrLf +
         kStatisticsReportCrLf;
}

std::string FailureHead() {
  return "Operation Failed:" + std::string(kStatisticsReportCrLf) + std::string(32, '-') + kStatisticsReportCrLf;
}

std::string ErrorEnding(const std::string& textSoFar) {
  std::string report = FailureHead() +
                       "An error stopped the calculation; the error report shows what failed and where." +
                       kStatisticsReportCrLf;
  if (!textSoFar.empty()) report += kStatisticsReportCrLf + textSoFar;
  return report;
}

std::string SampleFailure(const SampleStatistics& statistics, bool fromPoints, const std::string& bandName,
                          const std::string& variables) {
  if (!fromPoints)
    return FailureHead() + "Failed to generate Mean Vector and Covariance Matrices from " + bandName + "..." +
           kStatisticsReportCrLf + statistics.Outcome;
  std::string report = FailureHead() + "Failed to generate Mean Vector and Covariance Matrices from sample points..." +
                       kStatisticsReportCrLf;
  if (statistics.PointsUsed == 0) {
    report += "No sample points intersected all " + variables +
              " sources, so all samples had missing data and were excluded..." + kStatisticsReportCrLf;
  }
  return report + statistics.Outcome;
}

std::string InversionFailure(uint8_t status, const std::string& meanText, const std::string& covarianceText) {
  std::string reason;
  switch (status) {
    case 1:
      reason =
          "  --> FAILED AT MatrixLUDecomp_kel because of Non-Square Matrix..." + std::string(kStatisticsReportCrLf);
      break;
    case 2:
      reason = "  --> FAILED AT MatrixLUDecomp_kel because of Singular Matrix..." + std::string(kStatisticsReportCrLf) +
               "     This is generally due to one variable having NO variance at all (i.e. all sample point values "
               "are the same)." +
               kStatisticsReportCrLf + kStatisticsReportCrLf;
      break;
    default:
      reason = "  --> FAILED AT MatrixFBSub_kel (Back-Substitution Step) because of unknown reasons..." +
               std::string(kStatisticsReportCrLf);
  }
  return FailureHead() + "  --> Failed to invert covariance matrix:" + kStatisticsReportCrLf + reason + meanText +
         kStatisticsReportCrLf + covarianceText;
}

std::string SavedTableEntry(StatisticsTable table, const std::string& writtenPath, const std::string& plannedPath,
                            const std::string& layout) {
  std::string entry = std::string(TextsOf(table).savedLabel) + kStatisticsReportCrLf;
  if (writtenPath.empty())
    return entry + "      NOT SAVED (the table could not be created at " + plannedPath + ")" + kStatisticsReportCrLf +
           kStatisticsReportCrLf;
  return entry + "      Saved to " + writtenPath + kStatisticsReportCrLf + layout + kStatisticsReportCrLf;
}

std::string SavedTablesBlock(const std::string& entries) {
  return kTablesRule + kStatisticsReportCrLf + "Statistical Tables Saved:" + kStatisticsReportCrLf + entries +
         kStatisticsReportCrLf + kTablesRule;
}

}  // namespace quarnel
