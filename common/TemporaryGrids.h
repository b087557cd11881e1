#pragma once
// The temporary grids a run converts feature layers into ("CS_Temp",
// "CS_Temp_2", ...) in its output folder, and the "info" folder a grid may
// bring along: whatever the run made is gone when the run ends, whichever
// way it ends.

#include <memory>
#include <string>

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
  // The first name under which neither a file nor a folder exists.
  std::string NewGridName() const;
  void Hold(std::shared_ptr<host::RasterDataset> grid) { grid_ = std::move(grid); }
  bool Holds() const { return grid_ != nullptr; }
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

}  // namespace quarnel
