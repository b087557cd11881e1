#pragma once
// Pass 1 of the export: the template, the rasters and the rasterised feature
// rows brought onto the template's grid and assembled into one band stack,
// and the temporary grids the feature rows pass through.

#include <memory>
#include <string>

namespace host {
class Raster;
class RasterDataset;
}  // namespace host

namespace quarnel {

class ExportProgress;
struct ExportRequest;

// The temporary grids of the feature rows ("CS_Temp", "CS_Temp_2", ...) and
// the "info" folder a grid may bring along: whatever the run made is gone
// when the run ends, whichever way it ends.
class ExportTemporaries {
 public:
  explicit ExportTemporaries(std::string folder) : folder_(std::move(folder)) {}
  ExportTemporaries(const ExportTemporaries&) = delete;
  ExportTemporaries& operator=(const ExportTemporaries&) = delete;

  // Whether "info" is there before the first temporary grid.
  void NoteInfoFolder();
  // The first name under which neither a file nor a folder exists.
  std::string NewGridName() const;
  void Hold(std::shared_ptr<host::RasterDataset> grid) { grid_ = std::move(grid); }
  // Deletes the grid held, when the host can delete it.
  void DeleteGrid();
  // The grid still held and an "info" folder the run created.
  void RemoveAll();

 private:
  std::string folder_;
  bool infoNoted_ = false;
  bool infoExisted_ = true;
  std::shared_ptr<host::RasterDataset> grid_;
};

// Phases 4 to 7. progress reports steps 2 to N (step 1 is the caller's);
// a Stop ends the building by ExportStopped.
std::shared_ptr<host::Raster> BuildBandStack(const ExportRequest& request, const std::string& folder,
                                             ExportTemporaries& temporaries, ExportProgress& progress);

// Whether the template's cells are read as floating point (else integers).
bool IsFloatTemplate(const ExportRequest& request);

}  // namespace quarnel
