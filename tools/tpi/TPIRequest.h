#pragma once
// The parameter record of the TPI tool. The TPI dialog's OK builds it; the
// slope-position requests begin with the same twelve members in the same
// order, so every reader of these members serves all of them.

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace host {
class RasterBand;
class Workspace;
class Neighborhood;
}  // namespace host

namespace quarnel {

enum class TPIKind { TPI, StandardizedElevation, StandardizedTPI };

struct TPITypeRow {
  TPIKind kind;
  const char* name;
};

// The TPI type list, in list order (the extension remembers the position).
inline constexpr std::array<TPITypeRow, 3> kTPITypes{{{TPIKind::TPI, "TPI"},
                                                      {TPIKind::StandardizedElevation, "Standardized Elevation"},
                                                      {TPIKind::StandardizedTPI, "Standardized TPI"}}};

// The row named exactly `name`; null for any other text.
inline const TPITypeRow* FindTPIType(std::string_view name) {
  for (const auto& type : kTPITypes)
    if (name == type.name) return &type;
  return nullptr;
}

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
  std::string TPIType;                               // a name from kTPITypes
  std::shared_ptr<host::Neighborhood> Neighborhood;  // sizes in map units
  std::string NeighborhoodDescription;               // shape and numbers as typed
  bool ExcludeIfAnyNull = false;                     // NoData where any neighbour is NoData
};

}  // namespace quarnel
