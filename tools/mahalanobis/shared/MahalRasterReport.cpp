/*
 * Builds the report texts from records and strings, with no state kept between calls.
 * LayerSection, StatisticsLines and SourceAndTablesSection each make a piece of rich text, and
 * CompleteRasterReport sets such pieces between the header and the closing brace.
 * StoppedRasterReport instead turns the plain text so far into rich text and leaves the closing
 * brace to the cancel note. Values are escaped where they enter a piece, so the functions that
 * join pieces insert them as they are.
 */
#include "tools/mahalanobis/shared/MahalRasterReport.h"

#include "common/TextHelpers.h"
#include "platform/forms/RichText.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/table/Field.h"
#include "platform/os/Locale.h"

namespace quarnel {

namespace {

// Opens the document's group and leaves it open: CompleteRasterReport closes it itself, a stopped
// report through its cancel note. The texts below pick fonts by these numbers, \f0 Arial, \f1
// Courier New and \f2 MS Sans Serif, so renumbering here changes them all.
constexpr const char* kFontTable =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fprq1"
    "\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset0 MS Sans Serif;}}";

// Needed for each outside value: the backslash in a path such as C:\parks would otherwise be read
// as the start of a control word. It must not be applied to text that already holds control words,
// which would then show as plain characters.
std::string Esc(const std::string& text) { return forms::RtfEscape(text); }
std::string Count(int32_t value) { return os::FormatNumber(value, "#,##0"); }

// A missing layer gives empty brackets instead of an error. With 1250 of 4800 points selected the
// option reads "(n = 1,250 of 4,800)".
std::string PointSourceLines(const PointSourceRecord& points, bool exactCellValue) {
  const std::string name = points.Layer ? points.Layer->Name() : std::string();
  const std::string use = points.UseAllPoints
                              ? "\\par     Option to use All Points (n = " + Count(points.FeatureCount) + ")"
                              : "\\par     Option to use Selected Points (n = " + Count(points.SelectedCount) + " of " +
                                    Count(points.FeatureCount) + ")";
  return "\\par -- Source = Point Layer [" + Esc(name) + "]" + kCrLf + use + kCrLf +
         "\\par     Raster Cell Value Option: " +
         (exactCellValue ? "Use Exact Cell Value" : "Interpolate from Four Points") + kCrLf;
}

// Follows kRasterReportTables, so the order is the same whatever order the tables were written in.
// Null entries are passed over, and if all are null a single line says that nothing was saved.
std::string TableOptionLines(const WrittenTables& written) {
  std::string lines;
  for (RasterReportTable table : kRasterReportTables) {
    const auto& entry = written[static_cast<size_t>(table)];
    if (!entry) continue;
    lines += std::string(TextsOf(table).optionLabel) + kCrLf + "\\par     Table Name = " + Esc(entry->TableName) +
             kCrLf + "\\par     WS Path = " + Esc(entry->WorkspacePath) + kCrLf +
             "\\par     Full Path = " + Esc(entry->FullPath) + kCrLf;
  }
  return lines.empty() ? std::string("\\par No ancillary tables saved...") + kCrLf : lines;
}

}  // namespace

// Rows are found by the enum's value, so they must stay in the order of RasterReportTable. The
// progress lines already begin with " --> ", which AppendProgressLine recognises and does not
// double. The table is static, so the returned reference stays valid.
const RasterReportTableTexts& TextsOf(RasterReportTable table) {
  static const RasterReportTableTexts texts[] = {
      {"Mean Vector", "\\par   Mean Vector Saved:", "  -- Mean Vector:", " --> Saving Mean Vector Table..."},
      {"Covariance Matrix",
       "\\par   Covariance Matrix Saved:", "  -- Covariance Matrix:", " --> Saving Covariance Matrix Table..."},
      {"Inverse Covariance Matrix", "\\par   Inverse Covariance Matrix Saved:", "  --> Inverse Covariance Matrix:",
       " --> Saving Inverse Covariance Matrix Table..."},
      {"Correlation Matrix",
       "\\par   Correlation Matrix Saved:", "  --> Correlation Matrix:", " --> Saving Correlation Matrix Table..."}};
  return texts[static_cast<size_t>(table)];
}

// report.source must not be null.
std::string SourceAndTablesSection(const ReportSource& report, const WrittenTables& written) {
  std::string text = "\\par\\b Source for Mean Vector and Covariance Matrix\\b0 " + std::string(kCrLf);
  const SampleSourceResult& source = *report.source;
  // A kind counts only together with its record. A points or raster source whose record is null
  // falls through to the last branch, which prints the table names from `report`.
  if (source.SourceKind == kSourcePoints && source.Points) {
    text += PointSourceLines(*source.Points, report.exactCellValue);
  } else if (source.SourceKind == kSourceRasterCategory && source.Region) {
    const RasterRegionRecord& region = *source.Region;
    text += "\\par -- Source = Raster Layer [" + Esc(region.BandName) + "]" + kCrLf +
            "\\par  Field Name = " + Esc(report.fieldName) + " at Index #" + std::to_string(region.FieldIndex) + kCrLf +
            "\\par  Search Value = " + Esc(region.Value.ToString()) +
            "  [Is String = " + (region.IsTextField ? "True" : "False") + "]";
  } else {
    text += "\\par -- Existing Tables:" + std::string(kCrLf) + "\\par  Mean Vector = " + Esc(report.meanTableName) +
            kCrLf + "\\par  Covariance Matrix = " + Esc(report.covarianceTableName);
  }
  text += "\\par " + std::string(35, '-');
  return text + "\\par Save Ancillary Tables Options:" + kCrLf + TableOptionLines(written) + kCrLf + "\\par " +
         std::string(41, '-') + kCrLf;
}

std::string LayerSection(const VariablesResult& variables) {
  std::string text = "\\par \\pard\\b New Mahalanobis Data Layer Options:\\b0" + std::string(kCrLf) +
                     "\\par\\b  -- Workspace =\\b0 " + Esc(variables.OutputLocation) + kCrLf +
                     "\\par\\b  -- Name =\\b0 " + Esc(variables.OutputName) + kCrLf + "\\par\\b  -- " +
                     std::to_string(variables.Variables.size()) + " selected data layers:\\b0" + kCrLf;
  int32_t k = 0;
  for (const auto& variable : variables.Variables) {
    // Numbers start at 1, since k is raised before use.
    const std::string number = std::to_string(++k);
    if (variable->IsRaster()) {
      text += "\\par    " + number + "] RASTER:\\b  " + Esc(variable->DisplayName) + "\\b0" + kCrLf;
    } else {
      text += "\\par    " + number + "] POLYGON FEATURE LAYER:\\b  " + Esc(variable->DisplayName) + "\\b0" + kCrLf +
              "\\par        Attribute Field:  Name = " + Esc(variable->Field ? variable->Field->Name() : "") + kCrLf;
    }
  }
  return text;
}

// Splits on CR alone and drops pieces that are empty or only spaces. "1.5\r2.5" with "4 0\r0 9"
// gives five lines: 1.5, 2.5, the ---- divider, 4 0 and 0 9.
std::string StatisticsLines(const std::string& meanText, const std::string& covarianceText) {
  const std::string joined = meanText + "\r ---- \r" + covarianceText;
  std::string lines;
  size_t start = 0;
  // The test allows start to equal the size, which happens after a trailing CR; the piece is then
  // empty and dropped. At the last piece start moves to size + 1 and the loop ends.
  while (start <= joined.size()) {
    size_t end = joined.find('\r', start);
    if (end == std::string::npos) end = joined.size();
    const std::string piece = joined.substr(start, end - start);
    if (piece.find_first_not_of(' ') != std::string::npos) lines += "\\par     " + Esc(piece) + kCrLf;
    start = end + 1;
  }
  return lines;
}

// All four arguments go in unescaped and must already be rich text, the time block included. The
// statistics stand between \f1 and \f0 because a fixed-width font keeps their columns aligned.
// Font sizes count in half points, so \fs16 is 8 point.
std::string CompleteRasterReport(const std::string& layerSection, const std::string& statisticsLines,
                                 const std::string& sourceSection, const std::string& timeBlock) {
  const std::string crlf = kCrLf;
  return kFontTable + crlf + "\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs16 -- Mahalanobis Raster Complete --" + crlf +
         "\\par ----------------------\\b0 " + crlf + layerSection + "\\par -------------------------------" + crlf +
         "\\par\\b Statistical Matrices:\\b0 " + crlf + "\\par \\f1 " + statisticsLines + "\\f0 " + crlf + "\\par " +
         crlf + "\\par " + sourceSection + "\\par " + crlf + "\\par \\pard\\qc -------------------------------" + crlf +
         "\\par " + timeBlock + "\\fs20 " + crlf + "\\par \\pard\\f2\\fs17 " + crlf + "\\par }" + crlf + " " + crlf;
}

// `cancelNote` must be the rich form from MakeCancelNote, whose "}" closes the document; the plain
// form would leave the group open. Blank lines inside the text are kept, but a final line break
// adds no extra paragraph: "a\r\n\r\nb" becomes three paragraphs, the middle one empty.
std::string StoppedRasterReport(const std::string& textSoFar, const std::string& cancelNote) {
  std::string lines;
  size_t start = 0;
  while (start < textSoFar.size()) {
    size_t end = textSoFar.find_first_of("\r\n", start);
    // On a last line without a break, end equals the size. compare accepts that position and finds
    // no match, so start moves past the end and the loop stops.
    if (end == std::string::npos) end = textSoFar.size();
    lines += Esc(textSoFar.substr(start, end - start)) + "\\par" + kCrLf;
    // CR LF, a lone CR and a lone LF each end one line.
    start = end + (textSoFar.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return kFontTable + std::string(kCrLf) + "\\viewkind4\\uc1\\pard\\f1\\fs16 " + lines + "\\f0 " + cancelNote;
}

std::string UsedPointsNote(int32_t used, int32_t total) {
  return "Note:  Only " + std::to_string(used) + " of " + std::to_string(total) +
         " sample points had non-null values for all Mahalanobis input variables..." + kCrLf + kCrLf;
}

std::string SavedTablesList(const std::string& entries) {
  const std::string rule(49, '-');
  return rule + kCrLf + "Intermediate Statistical Tables Saved:" + kCrLf + entries + kCrLf + rule;
}

// This is plain text, so the path goes in unescaped. StoppedRasterReport escapes the whole text it
// is given, and escaping here as well would double the backslashes.
std::string SavedTableEntry(RasterReportTable table, const std::string& writtenPath, const std::string& log) {
  return std::string(TextsOf(table).savedLabel) + kCrLf + "      Saved to " + writtenPath + kCrLf + log + kCrLf;
}

}  // namespace quarnel
