/*
 * Builds each report as one string of rich-text fragments, one fragment to a line, for the code
 * that ran the termini computation to hand on. The two unsuccessful reports share a head and
 * differ in their message, while the success report brings its own font table and fills in the
 * settings of the request and the elapsed time. Nothing is kept between calls.
 */
#include "tools/dova_zezars/TerminiReport.h"

#include "common/ElapsedTime.h"
#include "common/TextHelpers.h"
#include "platform/forms/RichText.h"
#include "platform/os/Locale.h"
#include "tools/dova_zezars/TerminiRequest.h"

namespace quarnel {
namespace {
// Leaves the outermost brace open: a report that starts with this head has to close the group
// itself, as the "\\par }" fragments do.
constexpr const char* kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 MS "
    "Sans Serif;}}";

// The last line gets its line end too, so a fragment must not bring one of its own.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string r;
  for (const auto& line : lines) r += line + kCrLf;
  return r;
}
}  // namespace

std::string TerminiFailureReport() {
  return Lines({kHead, "\\viewkind4\\uc1\\pard\\qc\\f0\\fs20 Termini Function Failed...", "\\par \\pard\\f1\\fs17 ",
                "\\par }", " "});
}

std::string TerminiNoPolygonsReport() {
  return Lines({kHead, "\\viewkind4\\uc1\\pard\\qc\\f0\\fs20 Termini Function Failed...",
                "\\par \\pard\\qc\\fs17 -- No Density Polygons found in either Wildland Block -- ", "\\par }", " "});
}

std::string TerminiSuccessReport(const TerminiRequest& request, const os::DateTime& began,
                                 const os::DateTime& completed) {
  using forms::RtfEscape;
  // The group is closed only after the elapsed time has been appended, because text behind the
  // closing brace would lie outside the document.
  return Lines({"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                "Arial;}{\\f1\\fmodern\\fprq1\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset0 MS Sans Serif;}}",
                "\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 -- Land Facet Termini Analysis Complete --\\b0 ",
                "\\par \\pard\\qc ---------------------------------- ",
                "\\par\\fs16 \\pard\\b Analysis Raster = \\b0\\i " + RtfEscape(request.BandText) + " \\i0 ",
                "\\par\\b Analysis Layer Threshold = \\b0 " + os::FormatGeneral(request.DataThreshold),
                "\\par\\b Wildland Block Polygon Layer = \\b0 " + RtfEscape(request.BlockLayerName),
                "\\par\\b Size Threshold = \\b0 " + std::to_string(request.SizeThreshold) + "%",
                "\\par\\b Output Termini Polygon Shapefile: \\b0 ",
                "\\par   --> Filename = " + RtfEscape(request.OutputBaseName),
                "\\par   --> Workspace = " + RtfEscape(request.OutputFolderPath), "\\par ",
                "\\par \\pard\\qc ---------------------------------- ", "\\par "}) +
         ReturnTimeElapsedRTF(began, completed, 7) + "\\par }" + kCrLf;
}

}  // namespace quarnel
