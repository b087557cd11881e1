#pragma once
// What a land-facet run takes from the import wizard's records and the
// extension, and the checks that refuse a run the classification cannot
// carry out before anything is written.

#include <memory>
#include <string>
#include <vector>

#include "tools/dova_zezars/LandFacetKernel.h"
#include "tools/import_r/ImportStep1Result.h"
#include "tools/import_r/ImportStep2Result.h"
#include "tools/import_r/ImportStep3Result.h"

namespace quarnel {

class clsExtension;
struct LandFacetState;

// A run refused before its first pass: the description names the value.
struct LandFacetRefusal {
  std::string description;
};

struct LandFacetInputs {
  std::shared_ptr<const ImportStep1Result> step1;
  std::shared_ptr<const ImportStep2Result> step2;
  std::shared_ptr<const ImportStep3Result> step3;
  std::vector<double> categoryValues;  // the template values of the category
  std::string outputFolder;            // without a final separator
  DoubleMatrix centroids;              // cluster x variable, standardised
  std::vector<double> binWidths;       // per variable
  DoubleMatrix params;                 // variable x (mean, standard deviation)
  DoubleMatrix evalPoints;             // point x variable
  DoubleMatrix bins;                   // point x (lower, upper) per variable
  double phi = 0;
  double threshold = 0;
  bool writeTable = false;
  int32_t tableFormat = -1;  // 0 dBASE, 1 comma-delimited, else none
  std::string tablePath;     // folder, one separator, file name
};

// Copies the three records and the two fuzziness settings, fills the named
// values of `state`, and clears the records from the extension. Throws
// LandFacetRefusal for a fuzziness of 1 or less, fewer than two clusters, a
// standard deviation that is not positive, files that disagree in their
// number of variables, or a cell table that already exists.
LandFacetInputs ReadLandFacetInputs(clsExtension& extension, LandFacetState& state);

}  // namespace quarnel
