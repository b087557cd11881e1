#pragma once
// The record the termini dialog's OK leaves in frmTerminiResponse and the
// termini computation reads, members in the dialog's order.

#include <cstdint>
#include <memory>
#include <string>

namespace host {
class FeatureLayer;
class FeatureWorkspace;
class RasterBand;
}  // namespace host

namespace quarnel {

struct TerminiRequest {
  std::shared_ptr<host::RasterBand> Band;                // the analysis band
  std::string BandText;                                  // its entry: "dem" or "dem [Band 2]"
  std::shared_ptr<host::FeatureLayer> BlockLayer;        // a polygon layer of exactly two features
  std::string BlockLayerName;                            //
  int32_t SizeThreshold = 0;                             // percent of the largest area, 0 to 99
  std::string OutputPath;                                // as typed
  std::shared_ptr<host::FeatureWorkspace> OutputFolder;  // the output folder as a shapefile workspace
  std::string OutputFolderPath;                          // without a trailing separator
  std::string OutputBaseName;                            // no extension
  double DataThreshold = 0;                              // cells above it are candidate ground
};

}  // namespace quarnel
