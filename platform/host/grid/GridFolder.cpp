#include "platform/host/grid/GridFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>

#include "platform/host/Error.h"
#include "platform/host/grid/GridFiles.h"
#include "platform/host/grid/GridWriter.h"
#include "platform/host/grid/InfoTables.h"

namespace host::grid {
namespace {

bool IsDirectoryPath(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The names GDAL accepts as a grid's tile file: w0010??.adf or z0010??.adf.
bool IsTileFileName(const std::string& name) {
  if (name.size() != 11) return false;
  const char first = name[0];
  if (first != 'w' && first != 'W' && first != 'z' && first != 'Z') return false;
  return name.compare(1, 4, "0010") == 0 && EqualsIgnoringCase(name.substr(7), ".adf");
}

}  // namespace

std::string TrimFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  const std::string trimmed = TrimFolder(folder);
  return (trimmed == "/" ? "" : trimmed) + "/" + name;
}

bool IsPendingReservation(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  bool marker = false;
  bool other = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name == kPendingMarker) {
      marker = true;
    } else {
      other = true;
    }
  }
  ::closedir(dir);
  return marker && !other;
}

bool IsValidGridName(const std::string& name) {
  static const std::regex pattern("[A-Za-z][A-Za-z0-9_]{0,12}");
  // "info" is the folder's INFO database, never a grid.
  return std::regex_match(name, pattern) && !EqualsIgnoringCase(name, "info");
}

bool IsGridDirectory(const std::string& path) {
  if (!IsDirectoryPath(path)) return false;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  bool header = false;
  bool tile = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (EqualsIgnoringCase(name, "hdr.adf")) header = true;
    if (IsTileFileName(name)) tile = true;
  }
  ::closedir(dir);
  return header && tile;
}

void DeleteGrid(const std::string& folder, const std::string& name) {
  const std::string path = JoinPath(folder, name);
  // A grid moved out of sight under a hidden name (set aside while its
  // replacement is written) is deleted as well; the INFO tables of the folder
  // belong to the visible name and stay.
  const bool hidden = !name.empty() && name[0] == '.' && name.find('/') == std::string::npos;
  if (!(IsValidGridName(name) || hidden) || !(IsGridDirectory(path) || IsPendingReservation(path))) {
    throw Error(err::NotFound, "GridWriter", "Dataset '" + name + "' not found in '" + TrimFolder(folder) + "'");
  }
  // Take the grid out of sight in one step, so a failure leaves it whole.
  const std::string doomed = JoinPath(folder, "." + name + ".quarnel-deleted-" + std::to_string(::getpid()));
  RemoveTree(doomed);
  if (::rename(path.c_str(), doomed.c_str()) != 0) ThrowWriteError(path, errno);
  if (!RemoveTree(doomed)) ThrowWriteError(doomed, EACCES);
  for (const char* sidecar : {".aux.xml", ".clr"}) {
    const std::string file = path + sidecar;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) ThrowWriteError(file, errno);
  }
  if (!hidden) RemoveInfoTables(folder, name);
}

}  // namespace host::grid
