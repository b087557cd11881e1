/*
 * Builds two rich-text documents as strings: a fixed failure notice and the report of a completed
 * run. Both are assembled piece by piece, each piece ending in a line break, between an opening
 * brace and header and a final closing brace. The report reads the records of the three input
 * steps and writes nothing back. Formatting set by one piece stays in force for later ones, so the
 * order of the pieces matters.
 */
#include "tools/dova_zezars/LandFacetReport.h"

#include <memory>

#include "common/ElapsedTime.h"
#include "common/TextHelpers.h"
#include "platform/forms/RichText.h"
#include "platform/host/app/Layer.h"
#include "platform/host/data/Workspace.h"
#include "platform/os/Locale.h"
#include "tools/dova_zezars/LandFacetInputs.h"

namespace quarnel {
std::string LandFacetFailureText() {
  std::string t;
  for (const char* piece : {"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                            "Arial;}{\\f1\\fnil\\fcharset0 MS Sans Serif;}}",
                            "\\viewkind4\\uc1\\pard\\qc\\f0\\fs20 Land Facet Function Failed...",
                            "\\par \\pard\\f1\\fs17 ", "\\par }", " "})
    t += std::string(piece) + kCrLf;
  return t;
}

std::string LandFacetReport(const LandFacetInputs& in, const os::DateTime& began, const os::DateTime& completed,
                            int64_t cellsClassified) {
  // Steps 1 to 3 and the output workspace are dereferenced unchecked, so the caller must have
  // filled them in.
  const ImportStep1Result& r1 = *in.step1;
  const ImportStep2Result& r2 = *in.step2;
  std::string t;
  const auto piece = [&t](const std::string& text) { t += text + kCrLf; };
  // Backslashes and braces are rich-text syntax: unescaped, a folder path could be read as control
  // words.
  const auto esc = [](const std::string& text) { return forms::RtfEscape(text); };
  // The brace opened here is closed by the last piece. Font numbers in the inserted summaries and
  // elapsed-time text refer to this table.
  piece(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fprq1"
      "\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset0 MS Sans Serif;}}");
  piece("\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 -- Brimwold Analysis Complete --\\b0 ");
  piece("\\par \\pard\\qc ---------------------------------- ");
  // A run over nothing is no success: the raster holds NoData alone.
  if (cellsClassified == 0)
    piece(
        "\\par \\pard\\qc\\b No cell was classified: no cell of the category holds data in every variable "
        "layer.\\b0 ");
  // Sizes are in half-points: \fs16 is 8 points, and it holds until another size is set.
  piece("\\par\\fs16 \\pard\\b Slope Class Raster = \\b0\\i " + esc(r1.BandListName) + " \\i0 ");
  piece("\\par -- Attribute Value = " + esc(r1.CategoryText) + " from field [" + esc(r1.CategoryFieldName) + "] ");
  piece("\\par ");
  piece("\\par \\pard\\qc\\b New Land Facet Raster \\b0");
  piece("\\par \\pard  -- Filename: " + esc(r1.OutputName + r1.FormatExtension));
  piece("\\par  -- Output Format: " + esc(r1.FormatName));
  piece("\\par  -- Workspace: " + esc(r1.OutputWorkspace->PathName()));
  piece(std::string("\\par  -- Option to Create Table of Cluster Statistics per Cell: \\b ") +
        (r1.WriteCellTable ? "TRUE" : "FALSE") + " \\b0");
  if (r1.WriteCellTable) {
    piece("\\par    -- Table Format: " + esc(r1.TableFormatName));
    piece("\\par    -- Table Filename: " + esc(in.tablePath));
  }
  piece("\\par ");
  piece("\\par \\pard\\qc\\b Statistical CSV Files \\b0");
  bool first = true;
  // An absent file still yields an empty line and its separator, so four files always give three
  // separators.
  for (const auto& file : {r2.Centroids, r2.BinWidths, r2.Params, r2.EvalPoints}) {
    if (!first) piece("\\par ");
    first = false;
    piece(file ? file->Summary : std::string());
  }
  piece("\\par ");
  piece("\\par \\pard\\qc\\b Layer Variables \\b0");
  int n = 0;
  for (const auto& v : in.step3->Variables) {
    ++n;
    // Only the first variable needs \pard, which ends the heading's centring; later paragraphs
    // inherit the left alignment.
    piece(std::string(n == 1 ? "\\par \\pard\\b Variable #" : "\\par\\b Variable #") + std::to_string(n) + "] " +
          esc(v.Label) + "\\b0");
    // Anything but a feature layer, a null layer included, is reported as a raster band.
    if (std::dynamic_pointer_cast<host::FeatureLayer>(v.Layer)) {
      piece("\\par -- Feature Layer, '" + esc(v.ListText) + "'");
      piece("\\par          Attribute Field = [" + esc(v.FieldName) + "]");
    } else {
      piece("\\par -- Raster Band, '" + esc(v.ListText) + "'");
    }
    piece("\\par ");
  }
  piece("\\par \\pard\\qc\\b Fuzzy C-Means Clustering Parameters \\b0");
  piece("\\par \\pard -- Fuzziness Parameter = " + os::FormatGeneral(in.phi));
  piece("\\par -- Confusion Index Threshold = " + os::FormatGeneral(in.threshold));
  piece("\\par \\pard\\qc ---------------------------------- ");
  piece("\\par ");
  t += ReturnTimeElapsedRTF(began, completed, 7);
  piece("\\par }");
  return t;
}

}  // namespace quarnel
