#pragma once
// What the import wizard keeps of one R result file (Centroids, Bin Widths,
// Params or Eval Points) once it has been read and has passed every test:
// the variable names, the values, two rich-text accounts of the file, and
// the numbers as one array for the classification. A stored record is never
// changed: loading the file again makes a new one.

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {

// A 0-based array of doubles of one dimension (Rows values) or two (Rows by
// Columns), kept row after row. An index outside it is host error 9.
struct NumericArray {
  int32_t Dimensions = 0;
  int64_t Rows = 0;
  int64_t Columns = 0;  // 1 for one dimension
  std::vector<double> Values;

  double At(int64_t index) const;                // one dimension
  double At(int64_t row, int64_t column) const;  // two dimensions
};

struct StatsFileRecord {
  // The variable names in header order (Params: without the header's first
  // field).
  std::vector<std::string> Names;
  // A rich-text fragment for the classification's report, naming the file by
  // its full path.
  std::string Summary;
  // The whole rich-text document the wizard shows for the file.
  std::string DisplayText;
  // The values: Centroids K x n and Eval Points P x n, one row per data
  // line in file order; Bin Widths the n widths; Params n x 2, one row per
  // variable in name order (0 mean, 1 standard deviation).
  NumericArray Numbers;
};

}  // namespace quarnel
