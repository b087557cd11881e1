#pragma once
// The two rich-text accounts of a loaded R result file: the display text the
// wizard shows in the file's box, and the summary the land-facet report
// quotes. Both list the variables, the file's values and the file's text;
// every name, value and line is escaped for rich text, so braces and
// backslashes in a file show as they are. The display text names the file,
// the summary its full path.

#include <string>
#include <string_view>
#include <vector>

#include "tools/import_r/RResultFile.h"

namespace quarnel {

struct RFileAccount {
  std::string displayText;
  std::string summary;
};

// The lines of the file that its text shows, as read: every line of a
// Centroids, Bin Widths or Params file; of an Eval Points file the header and
// its first three data lines (head) and, past five data lines, its last
// three (tail).
struct RShownLines {
  std::vector<std::string_view> head;
  std::vector<std::string_view> tail;
};

// record holds the names and values.
RFileAccount BuildRFileAccount(RFileKind kind, const StatsFileRecord& record, const RShownLines& lines,
                               const std::string& fileName, const std::string& path);

// The file-text piece: the head lines as read (their trailing comma dropped);
// of Eval Points then two lines of dots and the tail lines' cleaned fields.
std::string RFileText(RFileKind kind, const RShownLines& lines);

}  // namespace quarnel
