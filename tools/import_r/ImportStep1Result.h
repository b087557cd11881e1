#pragma once
// What step 1 of the import wizard leaves in frmImportStep1Return: the
// category of the categorical raster to classify, the land-facet output and
// the per-cell statistics table, and the rows chosen, from which the step
// restores itself after a Back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {
class RasterBand;
class Workspace;
}  // namespace host

namespace quarnel {

struct ImportStep1Result {
  std::shared_ptr<host::RasterBand> CategoricalBand;  // [0]
  std::string BandListName;                           // [1] the layer name, with "   [Band #k]" for multi-band
  std::string CategoryFieldName;                      // [2]
  std::string CategoryText;                           // [3] as the value list shows it
  std::vector<double> CategoryRasterValues;           // [4] the "Value" of every row of the category
  std::string FormatKey;                              // [5] "GRID"
  std::string FormatName;                             // [6] "ESRI GRID"
  std::string OutputName;                             // [7] without folder or extension
  bool OutputIsGeodatabase = false;                   // [8] always false: such folders are refused
  std::shared_ptr<host::Workspace> OutputWorkspace;   // [9]
  std::string FormatExtension;                        // [10] "" for "GRID"
  int32_t LayerRow = -1;                              // [11]
  int32_t FieldRow = -1;                              // [12]
  int32_t ValueRow = -1;                              // [13]
  int32_t FormatRow = -1;                             // [14]
  std::string OutputPathTyped;                        // [15]
  bool WriteCellTable = false;                        // [16]
  int32_t TableFormatRow = 0;                         // [17] 0 dBASE, 1 comma-delimited
  std::string TablePathTyped;                         // [18]
  std::string TableFormatName;                        // [19]
  std::string TableFileName;                          // [20] with the extension of [17]
  std::string TableFolder;                            // [21] without its final separator
};

}  // namespace quarnel
