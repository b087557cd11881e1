#pragma once
// The parameter record of the TPI tool. The TPI dialog's OK builds it; the
// slope-position requests begin with the same twelve members in the same
// order, so every reader of these members serves all of them.

#include <memory>
#include <string>

namespace host {
class RasterBand;
class Workspace;
class Neighborhood;
}  // namespace host

namespace quarnel {

struct TPIRequest {
  virtual ~TPIRequest() = default;

  std::shared_ptr<host::RasterBand> DEMBand;         // the elevation band
  std::string FormatKey;                             // "GRID", "IMAGINE Image", "TIFF", "JPG", "JP2"
  std::string FormatName;                            // as listed in the dialog
  std::string OutputName;                            // base name: no folder, no extension
  bool IsGeodatabase = false;                        // the output folder ends in ".gdb"
  std::shared_ptr<host::Workspace> OutputWorkspace;  // the folder the raster is written to
  std::string FileExtension;                         // "" for the grid format
  std::string LayerText;                             // the layer list's item text
  std::string TPIType;                               // "TPI", "Standardized Elevation", "Standardized TPI"
  std::shared_ptr<host::Neighborhood> Neighborhood;  // sizes in map units
  std::string NeighborhoodDescription;               // shape and numbers as typed
  bool ExcludeIfAnyNull = false;                     // NoData where any neighbour is NoData
};

}  // namespace quarnel
