#include "common/TemporaryGrids.h"

#include "common/Paths.h"
#include "common/UniqueNames.h"
#include "platform/host/data/RasterDataset.h"
#include "platform/os/Files.h"

namespace quarnel {

void TemporaryGrids::NoteInfoFolder() {
  if (infoNoted_) return;
  infoNoted_ = true;
  infoExisted_ = ExistFileDir(folder_ + "/info");
}

std::string TemporaryGrids::NewGridName() const {
  return ReturnFilename(MakeUniqueShapeFilename(folder_ + "/CS_Temp"));
}

void TemporaryGrids::DeleteGrid() {
  if (!grid_) return;
  auto grid = std::move(grid_);
  if (grid->CanDelete()) grid->Delete();
}

void TemporaryGrids::RemoveAll() {
  DeleteGrid();
  const std::string info = folder_ + "/info";
  if (infoNoted_ && !infoExisted_ && ExistFileDir(info)) {
    os::DeleteFilesIn(info);
    os::RemoveEmptyFolder(info);
  }
}

}  // namespace quarnel
