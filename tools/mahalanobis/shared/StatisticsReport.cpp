/*
 * Builds the text of the statistics report as separate strings, which the caller joins. The header
 * sections describe the sample source, the tables to save and the input variables, each closed by
 * the same hyphen rule. Other functions give the text for failed runs and for the saved tables,
 * and the failure reports share one heading. TextsOf supplies the labels of a table wherever it is
 * named, so the options section and the saved-tables block take their wording from one place.
 * Nothing is kept between calls.
 */
#include "tools/mahalanobis/shared/StatisticsReport.h"

#include "common/TextHelpers.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/table/Field.h"
#include "platform/os/Locale.h"
#include "tools/mahalanobis/shared/ExtractStatMatrices.h"

namespace quarnel {

namespace {

const std::string kSectionRule(41, '-');
const std::string kTablesRule(49, '-');

// Groups the digits by thousands and still shows a zero: 12345 becomes 12,345 where the locale
// groups with a comma, and 0 stays 0.
std::string StatisticsReportCounted(int32_t n) { return os::FormatNumber(n, "#,##0"); }

// Adds the line break after the content itself, so content that already ends in one gets a blank
// line before the rule.
std::string Section(const std::string& opening, const std::string& content) {
  return opening + kCrLf + content + kCrLf + kSectionRule + kCrLf;
}

}  // namespace

// The enumerator's value is the index into the array, so the rows must stay in the order of
// StatisticsTable, and a new enumerator needs its row at the same position. The array is static,
// which keeps the returned reference valid after the call.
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

// Describes the source by its record: points when the kind says so and the record is there,
// otherwise the raster region if there is one. With neither, the heading and the rule enclose an
// empty line. fieldName is used for the region only.
std::string SourceSection(const SampleSourceResult& source, const std::string& fieldName) {
  std::string content;
  if (source.SourceKind == kSourcePoints && source.Points) {
    const PointSourceRecord& points = *source.Points;
    content = "--> Source = Point Layer [" + (points.Layer ? points.Layer->Name() : std::string()) + "]" + kCrLf;
    // The selected case gives both numbers, for example "n = 12 of 340"; the other case gives the
    // feature count alone.
    if (points.UseAllPoints) {
      content += "    Option to use All Points (n = " + StatisticsReportCounted(points.FeatureCount) + ")";
    } else {
      content += "    Option to use Selected Points (n = " + StatisticsReportCounted(points.SelectedCount) + " of " +
                 StatisticsReportCounted(points.FeatureCount) + ")";
    }
  } else if (source.Region) {
    const RasterRegionRecord& region = *source.Region;
    content = "--> Source = Raster Layer [" + region.BandName + "]" + kCrLf + "  Field Name = " + fieldName +
              " at Index #" + std::to_string(region.FieldIndex) + kCrLf +
              "  Search Value = " + region.Value.ToString() +
              "  [Is String = " + (region.IsTextField ? "True" : "False") + "]";
  }
  return Section("Sample Point Source Options:", content);
}

std::string SaveOptionsSection(const TableOptionsSet& options) {
  std::string content;
  for (StatisticsTable table : kStatisticsTables) {
    // The set is indexed by the enumerator's value, so each option must sit at its table's
    // position. A null entry means that the table is not saved and gets no lines.
    const auto& option = options[static_cast<size_t>(table)];
    if (!option) continue;
    content += std::string(TextsOf(table).optionLabel) + kCrLf + "    Table Name = " + option->TableName + kCrLf +
               "    WS Path = " + option->WorkspacePath + kCrLf + "    Full Path = " + option->FullPath + kCrLf;
  }
  // Empty only when all five options are null. The fallback ends in a line break as the entries
  // do, so the layout up to the rule stays the same.
  if (content.empty()) content = std::string("No ancillary tables saved...") + kCrLf;
  // The content already ends its last line.
  return "Save Statistical Tables Options:" + std::string(kCrLf) + content + kCrLf + kSectionRule + kCrLf;
}

std::string VariablesSection(const MahalVariableList& variables) {
  std::string content;
  int32_t number = 0;
  for (const auto& variable : variables) {
    // One running number for rasters and polygon layers together, so it is the variable's position
    // in the list, counted from 1.
    ++number;
    if (variable->IsRaster()) {
      content += "   " + std::to_string(number) + "] RASTER: " + variable->DisplayName + kCrLf;
    } else {
      // A polygon variable takes a second line for the attribute field it is read from; without a
      // field the name stays empty.
      content += "   " + std::to_string(number) + "] POLYGON FEATURE LAYER: " + variable->DisplayName + kCrLf +
                 "       Attribute Field:  Name = " + (variable->Field ? variable->Field->Name() : std::string()) +
                 kCrLf;
    }
  }
  return "Mahalanobis Input Variable Options:" + std::string(kCrLf) + content + kCrLf + kSectionRule + kCrLf;
}

std::string IncompletePointsNote(int32_t used, int32_t total) {
  return "Note:  Only " + std::to_string(used) + " of " + std::to_string(total) +
         " sample points had non-null values for all input variables..." + kCrLf + kCrLf;
}

std::string FailureHead() { return "Operation Failed:" + std::string(kCrLf) + std::string(32, '-') + kCrLf; }

// Sets a blank line between the failure text and what the run had already written; an empty
// textSoFar adds nothing, not even the blank line.
std::string ErrorEnding(const std::string& textSoFar) {
  std::string report =
      FailureHead() + "An error stopped the calculation; the error report shows what failed and where." + kCrLf;
  if (!textSoFar.empty()) report += kCrLf + textSoFar;
  return report;
}

std::string SampleFailure(const SampleStatistics& statistics, bool fromPoints, const std::string& bandName,
                          const std::string& variables) {
  // A region has no point count to explain, so this report goes straight from the band's name to
  // the outcome.
  if (!fromPoints)
    return FailureHead() + "Failed to generate Mean Vector and Covariance Matrices from " + bandName + "..." + kCrLf +
           statistics.Outcome;
  std::string report =
      FailureHead() + "Failed to generate Mean Vector and Covariance Matrices from sample points..." + kCrLf;
  // PointsUsed is looked at only for a point source. At zero the reason is given ahead of the
  // outcome; with at least one point used, the outcome has to explain the failure alone.
  if (statistics.PointsUsed == 0) {
    report += "No sample points intersected all " + variables +
              " sources, so all samples had missing data and were excluded..." + kCrLf;
  }
  return report + statistics.Outcome;
}

// Puts the reason for the status between the heading and the two matrix texts, so that the user
// can look for the cause in the numbers. Status 1 and 2 have their own reasons; 3 and any other
// value share the back-substitution text.
std::string InversionFailure(uint8_t status, const std::string& meanText, const std::string& covarianceText) {
  std::string reason;
  switch (status) {
    case 1:
      reason = "  --> FAILED AT MatrixLUDecomp_kel because of Non-Square Matrix..." + std::string(kCrLf);
      break;
    case 2:
      // A variable without variance has a covariance of zero with every variable, itself included,
      // so the matrix gets a row of zeros and cannot be inverted.
      reason = "  --> FAILED AT MatrixLUDecomp_kel because of Singular Matrix..." + std::string(kCrLf) +
               "     This is generally due to one variable having NO variance at all (i.e. all sample point values "
               "are the same)." +
               kCrLf + kCrLf;
      break;
    default:
      reason =
          "  --> FAILED AT MatrixFBSub_kel (Back-Substitution Step) because of unknown reasons..." + std::string(kCrLf);
  }
  return FailureHead() + "  --> Failed to invert covariance matrix:" + kCrLf + reason + meanText + kCrLf +
         covarianceText;
}

std::string SavedTableEntry(StatisticsTable table, const std::string& writtenPath, const std::string& plannedPath,
                            const std::string& layout) {
  std::string entry = std::string(TextsOf(table).savedLabel) + kCrLf;
  // The empty path alone decides. An unsaved table names the planned path instead, and its layout
  // lines are dropped, as no field or row exists for them to describe.
  if (writtenPath.empty())
    return entry + "      NOT SAVED (the table could not be created at " + plannedPath + ")" + kCrLf + kCrLf;
  return entry + "      Saved to " + writtenPath + kCrLf + layout + kCrLf;
}

// No line break follows the closing rule, so text appended to the block has to bring its own.
std::string SavedTablesBlock(const std::string& entries) {
  return kTablesRule + kCrLf + "Statistical Tables Saved:" + kCrLf + entries + kCrLf + kTablesRule;
}

}  // namespace quarnel
