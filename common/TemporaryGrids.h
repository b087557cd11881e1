#pragma once
// The temporary grids a run converts feature layers into ("CS_Temp",
// "CS_Temp_2", ...) in its output folder, and the "info" folder a grid may
// bring along: whatever the run made is gone when the run ends, whichever
// way it ends.
//
// A killed run ends no way at all, so each temporary grid is claimed before
// it is made: a hidden marker beside it names the grid and the process. The
// start-up clean-up of a later run in the folder removes what a process that
// no longer runs claimed, with its half-written partial files.

#include <memory>
#include <string>
#include <vector>

namespace host {
class RasterDataset;
}

namespace quarnel {

class TemporaryGrids {
 public:
  explicit TemporaryGrids(std::string folder) : folder_(std::move(folder)) {}
  TemporaryGrids(const TemporaryGrids&) = delete;
  TemporaryGrids& operator=(const TemporaryGrids&) = delete;

  // Whether "info" is there before the first temporary grid.
  void NoteInfoFolder();
  // The first name under which neither a file nor a folder exists, claimed
  // for this run until RemoveAll.
  std::string NewGridName();
  void Hold(std::shared_ptr<host::RasterDataset> grid) { grid_ = std::move(grid); }
  bool Holds() const { return grid_ != nullptr; }
  // Deletes the grid held, when the host can delete it; a grid whose delete
  // fails (a Stop while its readers take their cells off it) stays held.
  void DeleteGrid();
  // The grid still held and an "info" folder the run created.
  void RemoveAll();

 private:
  std::string folder_;
  bool infoNoted_ = false;
  bool infoExisted_ = true;
  std::shared_ptr<host::RasterDataset> grid_;
  std::vector<std::string> claimed_;
};

// Marks name in folder as a temporary grid of this process, before the grid
// is made; ReleaseTemporaryGrid takes the mark away once the grid is gone.
// A name ending in ".shp" claims a temporary shapefile the same way.
void ClaimTemporaryGrid(const std::string& folder, const std::string& name);
void ReleaseTemporaryGrid(const std::string& folder, const std::string& name) noexcept;

// Removes the files of the temporary shapefile `name` ("temp_polygons.shp":
// its .shp, .shx, .dbf, .prj, .cpg and index files), whatever a failed
// write left of them; true when none is left. Never throws.
bool RemoveTemporaryShapefile(const std::string& folder, const std::string& name) noexcept;

// The start-up clean-up of a run writing into folder: the partial files and
// the temporary grids (a reservation of a grid never written included) of
// processes that no longer run. Never throws.
void RemoveDeadRunLeftovers(const std::string& folder) noexcept;

}  // namespace quarnel
