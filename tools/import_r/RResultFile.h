#pragma once
// Reading and testing the four comma-delimited files an R cluster analysis
// writes (Centroids, Bin Widths, Params, Eval Points).
//
// Lines end at LF, CR LF or CR; a final line end adds no line. One trailing
// comma of a line is dropped; the line splits at every comma (no quoting);
// each field loses its surrounding blanks and every double quote. The first
// line holds the variable names, every further line is a data row. So both
// `write.csv(x, row.names = FALSE)` and `write.csv(rbind(mean = m, sd = s))`
// (whose first header field is empty) read as R wrote them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/import_r/StatsFileRecord.h"

namespace quarnel {

// In the wizard's fixed order; the index is the file's place in
// ImportStep2Result.
enum class RFileKind { Centroids = 0, BinWidths = 1, Params = 2, EvalPoints = 3 };
inline constexpr RFileKind kRFileKinds[] = {RFileKind::Centroids, RFileKind::BinWidths, RFileKind::Params,
                                            RFileKind::EvalPoints};

// The fields of one line, cleaned as above; an empty line has none.
std::vector<std::string> SplitRLine(std::string_view line);

// One line as read, its one trailing comma dropped.
std::string_view WithoutTrailingComma(std::string_view line);

// What a load gives: a complete record, or the message of the last failed
// test (and no record).
struct RFileLoad {
  std::shared_ptr<StatsFileRecord> record;
  std::string failure;
};

// Reads the file at path and runs its tests; fileName is the name its texts
// show. A file that cannot be read, is empty, names no variable, or lacks
// the data it needs fails with its own message, like any other test.
RFileLoad ReadRResultFile(RFileKind kind, const std::string& path, const std::string& fileName);

// The same on lines already read (the benchmark and fuzzing entry).
RFileLoad ReadRResultLines(RFileKind kind, const std::vector<std::string>& lines, const std::string& path,
                           const std::string& fileName);

}  // namespace quarnel
