#pragma once
// The two rich-text accounts of a loaded R result file: the display text the
// wizard shows in the file's box, and the summary the land-facet report
// quotes. Both list the variables, the file's values and the file's text;
// every name, value and line is escaped for rich text, so braces and
// backslashes in a file show as they are. The display text names the file,
// the summary its full path.

#include <string>
#include <vector>

#include "tools/import_r/RResultFile.h"

namespace quarnel {

struct RFileAccount {
  std::string displayText;
  std::string summary;
};

// lines are the file's lines as read; record holds the names and values.
RFileAccount BuildRFileAccount(RFileKind kind, const StatsFileRecord& record, const std::vector<std::string>& lines,
                               const std::string& fileName, const std::string& path);

// The file-text piece: Centroids, Bin Widths and Params keep every line;
// Eval Points keeps the header and three data lines, two lines of dots and,
// past five data lines, its last three.
std::string RFileText(RFileKind kind, const std::vector<std::string>& lines);

}  // namespace quarnel
