#pragma once
// The error log of a failed land-facet run: every named working value of
// the run and whether each of its object references was held, one entry a
// line, written next to the map document.

#include <string>

namespace quarnel {

class clsExtension;
struct LandFacetState;

std::string LandFacetErrorLogText(const LandFacetState& state, const clsExtension* extension);

// "Error_Log.txt" in the document's folder, or in `fallbackFolder` (the
// run's output folder) for a document that has none; "_2", "_3", ... go
// before ".txt" when the name is taken by a file or a folder.
std::string LandFacetErrorLogPath(const std::string& documentPath, const std::string& fallbackFolder);

// Writes the log and tells the user where it is.
void WriteLandFacetErrorLog(const std::string& path, const std::string& text);

}  // namespace quarnel
