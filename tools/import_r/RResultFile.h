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
//
// A reader holds the file's text, its numbers and the accounts of a file
// that passed, never a copy per line or per field: a file that is no R
// result (a wrong pick, a table of millions of columns) is refused at the
// cost of reading it once.

#include <cstddef>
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

// What a classification can use (docs/manual.md says so): the cell table's
// dBASE form holds at most 255 fields (the two coordinates, the template,
// the ten variables step 3 classifies, one membership per cluster and the
// four results), so a Centroids file may hold at most 238 clusters; a file
// at most 246 variables (255 less the seven fixed fields and two clusters);
// and a variable name at most 255 characters.
inline constexpr size_t kMaxRClusters = 238;
inline constexpr size_t kMaxRVariables = 246;
inline constexpr size_t kMaxRNameLength = 255;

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
// show. A file that cannot be read (missing, locked, or no regular file: a
// FIFO or a device would block the reader or never end), is empty, names no
// variable, lacks the data it needs or holds more than a classification can
// use fails with its own message, like any other test.
RFileLoad ReadRResultFile(RFileKind kind, const std::string& path, const std::string& fileName);

// The same on the bytes of a file (the fuzzing entry): UTF-16 (with its
// mark, or without one when its first character's other byte is zero),
// UTF-8 with or without its mark, or else the ANSI code page. Bytes that
// hold a zero and are no UTF-16 fail as no text file.
RFileLoad ReadRResultBytes(RFileKind kind, std::string bytes, const std::string& path, const std::string& fileName);

}  // namespace quarnel
