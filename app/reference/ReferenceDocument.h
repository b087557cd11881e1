#pragma once
// The document the script reference looks at: the DEM it is given and what
// a user's map holds besides, made small and the same at every run, so that
// every step of every wizard can be reached and its lists show real items.

#include <string>

namespace reference {

struct ReferenceDocument {
  std::string path;     // the map document
  std::string rFolder;  // Centroids.csv, BinWidths.csv, Params.csv, EvalPoints.csv of sample_dem and relief
  std::string rOther;   // the same files, EvalPoints naming its variables differently
  std::string jobs;     // an empty folder for what the looks that run a job write
};

// Writes into `folder` a copy of `dem` (layer sample_dem) and, on its grid,
// the raster relief (the DEM less 1780), the categorical raster
// classes (1 Low, 2 Middle, 3 High, with an attribute table), the point
// layer points (six points), the polygon layer blocks (two blocks with a
// numeric field), the tables Means and Covariance of sample_dem and relief,
// the four R result files, and the map document holding them all.
ReferenceDocument MakeReferenceDocument(const std::string& dem, const std::string& folder);

}  // namespace reference
