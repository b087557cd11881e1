#include "common/TemporaryGrids.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/Paths.h"
#include "common/UniqueNames.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/PartialOutputs.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"
#include "platform/os/Processes.h"
#include "platform/os/TextFiles.h"

namespace quarnel {
namespace {

constexpr const char* kClaimToken = ".quarnel-temporary-";

// ".<name>.quarnel-temporary-<pid>": hidden, so no listing of datasets shows
// it.
std::string ClaimPath(const std::string& folder, const std::string& name, int64_t pid) {
  return folder + "/." + name + kClaimToken + std::to_string(pid);
}

// The grid a dead process left: through the host, so a grid's companions go
// with it, else as a folder or file of that name; a shapefile with its files.
void RemoveLeftGrid(const std::string& folder, const std::string& name) {
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".shp") == 0) {
    RemoveTemporaryShapefile(folder, name);
    return;
  }
  try {
    auto workspace = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(folder, 0));
    auto grid = workspace->OpenRasterDataset(name);
    if (grid->CanDelete()) grid->Delete();
  } catch (...) {
    // A reservation never written, or a grid the host cannot open.
  }
  std::error_code ec;
  std::filesystem::remove_all(folder + "/" + name, ec);
}

}  // namespace

void TemporaryGrids::NoteInfoFolder() {
  if (infoNoted_) return;
  infoNoted_ = true;
  infoExisted_ = ExistFileDir(folder_ + "/info");
}

std::string TemporaryGrids::NewGridName() {
  const std::string name = ReturnFilename(MakeUniqueShapeFilename(folder_ + "/CS_Temp"));
  ClaimTemporaryGrid(folder_, name);
  claimed_.push_back(name);
  return name;
}

void TemporaryGrids::DeleteGrid() {
  if (!grid_) return;
  // Held until it is gone: before the delete, the results still reading the
  // grid take their cells off it, and a Stop heard meanwhile leaves the grid
  // to RemoveAll.
  if (grid_->CanDelete()) grid_->Delete();
  grid_.reset();
}

void TemporaryGrids::RemoveAll() {
  DeleteGrid();
  const std::string info = folder_ + "/info";
  if (infoNoted_ && !infoExisted_ && ExistFileDir(info)) {
    os::DeleteFilesIn(info);
    os::RemoveEmptyFolder(info);
  }
  // A grid claimed but gone (deleted, or never made) frees its name.
  for (const auto& name : claimed_)
    if (!ExistFileDir(folder_ + "/" + name)) ReleaseTemporaryGrid(folder_, name);
  claimed_.clear();
}

bool RemoveTemporaryShapefile(const std::string& folder, const std::string& name) noexcept {
  const std::string stem = name.substr(0, name.size() - std::min<size_t>(name.size(), 4));
  bool gone = true;
  for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix", ".sbn", ".sbx"}) {
    const std::string file = folder + "/" + stem + extension;
    std::error_code ec;
    std::filesystem::remove(file, ec);
    gone = gone && !std::filesystem::exists(std::filesystem::symlink_status(file, ec));
  }
  return gone;
}

void ClaimTemporaryGrid(const std::string& folder, const std::string& name) {
  os::WriteTextFile(ClaimPath(folder, name, os::CurrentProcessId()), "");
}

void ReleaseTemporaryGrid(const std::string& folder, const std::string& name) noexcept {
  std::error_code ec;
  std::filesystem::remove(ClaimPath(folder, name, os::CurrentProcessId()), ec);
}

void RemoveDeadRunLeftovers(const std::string& folder) noexcept {
  host::RemoveStalePartials(folder);
  try {
    for (const std::string& entry : os::ListEntries(folder)) {
      const auto at = entry.rfind(kClaimToken);
      if (entry.size() < 2 || entry[0] != '.' || at == std::string::npos || at < 2) continue;
      const char* digits = entry.c_str() + at + std::char_traits<char>::length(kClaimToken);
      char* end = nullptr;
      const long long pid = std::strtoll(digits, &end, 10);
      if (end == digits || *end != '\0' || pid <= 0 || os::ProcessIsRunning(pid)) continue;
      RemoveLeftGrid(folder, entry.substr(1, at - 1));
      std::error_code ec;
      std::filesystem::remove(folder + "/" + entry, ec);
    }
  } catch (...) {
    // A folder that cannot be listed keeps its leftovers.
  }
}

}  // namespace quarnel
