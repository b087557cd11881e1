#pragma once
// The parameter records of the density, diversity and invert tools, members
// in the order their dialogs build them. The dialog's OK stores a copy in
// the extension (frmDensityReturn, frmLayerIDReturn, frmInvertReturn); the
// computation reads it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {
class RasterBand;
class Workspace;
}  // namespace host

namespace quarnel {

struct DensityRequest {
  std::shared_ptr<host::RasterBand> Band;            // the categorical band
  std::string LayerText;                             // the layer text of the band's row
  std::string FieldName;                             // the attribute field chosen
  std::string CategoryText;                          // the category as the value list shows it
  std::vector<double> TargetValues;                  // the raster values that carry the category
  std::string FormatKey;                             // "GRID", "IMAGINE Image", "TIFF", "JPG", "JP2"
  std::string FormatName;                            // as listed in the dialog
  std::string OutputName;                            // no folder, no extension
  bool IsGeodatabase = false;                        // never true: geodatabase folders are refused
  std::shared_ptr<host::Workspace> OutputWorkspace;  // the folder the raster is written to
  std::string FileExtension;                         // "" for the grid format
  int32_t Radius = 0;                                // of the circle, in cells
  bool ExcludeIfAnyNull = false;                     // NoData where the window's square holds NoData
};

struct DiversityRequest {
  std::shared_ptr<host::RasterBand> Band;
  int32_t Radius = 0;  // of the circle, in cells
  std::string FormatKey;
  std::string FormatName;
  std::string OutputName;
  bool IsGeodatabase = false;
  std::shared_ptr<host::Workspace> OutputWorkspace;
  std::string FileExtension;
  std::string LayerText;  // the layer list's entry
  bool ExcludeIfAnyNull = false;
};

struct InvertRequest {
  std::shared_ptr<host::RasterBand> Band;
  std::string FormatKey;
  std::string FormatName;
  std::string OutputName;
  bool IsGeodatabase = false;
  std::shared_ptr<host::Workspace> OutputWorkspace;
  std::string FileExtension;
  std::string LayerText;  // the layer list's entry
  double AddValue = 0;    // added to every cell before inverting; 0 when "Add" is not checked
};

}  // namespace quarnel
