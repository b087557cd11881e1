#pragma once
// The cells of a band of stacked-raster rows classified on all workers. The
// classification of a cell depends on that cell alone, so each worker takes
// whole rows; what the UI thread needs to write the rows afterwards, in row
// order and exactly as a cell-by-cell pass would, is kept per row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {
class KeptWorkers;
}

namespace quarnel {

class BinIndex;
struct DoubleMatrix;

struct ClassifiedRow {
  std::vector<double> classes;      // the class of each cell, or -9999
  std::vector<int32_t> bandsRead;   // bands read of each cell: an invalid band or a value outside the category ends it
  std::vector<uint8_t> classified;  // every band valid and the template value in the category
  int32_t overflowColumn = -1;      // the first cell whose distances overflow: the row ends there
  std::string tableText;            // the comma-delimited table rows of the classified cells
  std::vector<size_t> tableEnds;    // where each classified cell's table row ends in tableText
};

// What the classification of a cell needs, shared read-only by the workers.
struct CellClassification {
  const BinIndex* bins = nullptr;
  const DoubleMatrix* centroids = nullptr;
  const DoubleMatrix* params = nullptr;
  double phi = 0;
  double threshold = 0;
  const std::vector<double>* categoryValues = nullptr;
  // The cell centres, for the table rows.
  const std::vector<double>* xs = nullptr;
  const std::vector<double>* ys = nullptr;
  bool tableText = false;  // also format each classified cell's table row
};

// Rows [firstRow, firstRow + rows.size()) of the stack: plane b of the band
// starts at values[b] and valid[b], `width` cells a row.
struct StackRows {
  std::vector<const double*> values;
  std::vector<const uint8_t*> valid;
  int32_t width = 0;
  int32_t firstRow = 0;
};

// On the pass's kept workers, one caller at a time.
void ClassifyRowBand(const CellClassification& how, const StackRows& band, std::vector<ClassifiedRow>& rows,
                     os::KeptWorkers& workers);

}  // namespace quarnel
