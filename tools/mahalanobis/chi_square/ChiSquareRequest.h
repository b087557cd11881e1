#pragma once
// The parameters of the chi-square transform, members in the order the
// dialog builds them. Its OK stores a copy in frmChiSquareRasterReturn; the
// transform reads it.

#include <cstdint>
#include <memory>
#include <string>

namespace host {
class RasterBand;
class Workspace;
}  // namespace host

namespace quarnel {

struct ChiSquareRequest {
  std::shared_ptr<host::RasterBand> Band;            // the raster of squared distances
  std::string FormatKey;                             // "GRID", "IMAGINE Image", "TIFF", "JPG", "JP2"
  std::string FormatName;                            // as listed in the dialog
  std::string OutputName;                            // no folder, no extension
  bool IsGeodatabase = false;                        // never true: geodatabase folders are refused
  std::shared_ptr<host::Workspace> OutputWorkspace;  // the folder the raster is written to
  std::string FileExtension;                         // "" for the grid format
  std::string LayerText;                             // the layer list's entry
  int32_t DegreesOfFreedom = 0;                      // 1 or more
};

}  // namespace quarnel
