/*
 * Joins the fields of a finished run and fixed RTF markup into one string, in the order the report
 * is read. The layout lives in a single expression, so moving a piece also moves the bold, font
 * and paragraph marks around it.
 */
#include "tools/mahalanobis/at_points/AtPointsReport.h"

#include "platform/forms/RichText.h"

namespace quarnel {

std::string ComposeAtPointsReport(const AtPointsReportFields& fields) {
  const std::string crlf = "\r\n";
  const std::string rule(31, '-');
  // Only pointsLayer is escaped here. The other texts go in as they are, so the caller must have
  // escaped any names inside them and closed the bold it opened. An empty problemReport leaves
  // just a blank paragraph.
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fprq1"
         "\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset0 MS Sans Serif;}}" +
         crlf + "\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs16 -- Mahalanobis at Points Complete --" + crlf + "\\par " +
         std::string(22, '-') + "\\b0 " + crlf + "\\par \\pard\\b Points Layer:\\b0  " +
         forms::RtfEscape(fields.pointsLayer) + crlf + "\\par\\b Only Analyze Selected:\\b0   " +
         (fields.onlySelected ? "TRUE" : "FALSE") + crlf + "\\par\\b Analysis Point Count:\\b0   " +
         std::to_string(fields.pointCount) + crlf + "\\par\\b Statistical Matrices:\\b0 " + crlf + "\\par \\f1 " +
         fields.statisticsLines + "\\f0 " + crlf + "\\par " + rule + crlf + "\\par\\b Input Layers (In Order):\\b0 " +
         crlf + fields.inputLayers + crlf + "\\par " + crlf + "\\par\\b Raster Cell Value Option:\\b0  " +
         (fields.exactCellValues ? "Use Exact Cell Value" : "Interpolate from Four Points") + crlf + "\\par " + rule +
         crlf + "\\par\\b Output Option:\\b0  " + fields.outputOption + crlf + "\\par " + fields.problemReport + " " +
         crlf + "\\par \\pard\\qc " + rule + crlf + "\\par " + fields.timeBlock + "\\fs20 " + crlf +
         "\\par \\pard\\f2\\fs17 " + crlf + "\\par }" + crlf + " " + crlf;
}

}  // namespace quarnel
