/*
 * Holds what the kinds of workspace share: listing datasets, testing whether a name exists,
 * checking delete permission, and refusing operations a kind does not offer. Listing and lookup
 * both commit the path in the dataset registry first and then work from the ListDatasets of the
 * concrete class. The raster part decides whether a new name is usable, and the database raster
 * workspace answers its three raster calls with one error.
 */
#include "platform/host/data/Workspace.h"

#include <unistd.h>

#include <algorithm>

#include "platform/host/data/DatasetRegistry.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/grid/GridWriter.h"
#include "platform/os/Files.h"

namespace host {

Workspace::Workspace(std::string path, WorkspaceKind kind) : path_(std::move(path)), kind_(kind) {}

int32_t Workspace::Type() const {
  return kind_ == WorkspaceKind::FileGeodatabase || kind_ == WorkspaceKind::GeoPackage ||
                 kind_ == WorkspaceKind::InMemory
             ? workspace_type::LocalDatabase
             : workspace_type::FileSystem;
}

bool Workspace::Exists() const { return os::IsDirectory(path_); }

std::vector<std::shared_ptr<DatasetName>> Workspace::Datasets(int32_t type) {
  DatasetRegistry::Instance().CommitPath(path_);
  auto entries = ListDatasets();
  // Pairs sort by name and then by type, so entries sharing a name still come in a fixed order.
  std::sort(entries.begin(), entries.end());
  std::vector<std::shared_ptr<DatasetName>> out;
  for (const auto& [name, t] : entries)
    if (type == dataset_type::Any || type == t)
      out.push_back(std::make_shared<DatasetName>(shared_from_this(), name, t));
  return out;
}

bool Workspace::DatasetExists(int32_t type, const std::string& name) {
  DatasetRegistry::Instance().CommitPath(path_);
  std::string bare = name;
  std::string ext = ToLower(ExtensionOf(name));
  // For shapefile folders "Roads.SHP" is looked up as "Roads"; other extensions stay part of the
  // name.
  if (kind_ == WorkspaceKind::Shapefile && (ext == "shp" || ext == "dbf")) bare = StemOf(name);
  // Hidden entries are never listed, yet a raster opened by its hidden name
  // (an output being written or set aside) exists while its file or folder
  // does, so it can be renamed and deleted like any other.
  if (kind_ == WorkspaceKind::RasterFolder && !name.empty() && name[0] == '.' &&
      (type == dataset_type::Any || type == dataset_type::RasterDataset)) {
    const std::string path = JoinPath(path_, name);
    return os::IsRegularFile(path) || os::IsDirectory(path);
  }
  for (const auto& [n, t] : ListDatasets())
    if ((type == dataset_type::Any || type == t) && IEquals(n, bare)) return true;
  return false;
}

// Removing an entry needs write access to the folder, and an existing dataset path must be
// writable as well. A path that does not exist is not held against the dataset. In-memory
// workspaces skip the checks.
bool Workspace::CanDeleteDataset(const Dataset& dataset) {
  if (kind_ == WorkspaceKind::InMemory) return true;
  if (access(path_.c_str(), W_OK) != 0) return false;
  if (os::PathExists(dataset.FullPath()) && access(dataset.FullPath().c_str(), W_OK) != 0) return false;
  return true;
}

std::string Workspace::DatasetPath(const std::string& name, int32_t) const { return JoinPath(path_, name); }

std::string Workspace::DatasetCategory(int32_t) const { return ""; }

// The default for workspaces without feature datasets: every name counts as not found. A kind that
// has them must override this and CreateFeatureDataset.
std::shared_ptr<FeatureDataset> FeatureWorkspace::OpenFeatureDataset(const std::string& name) {
  throw Error(err::NotFound, ClassName(), "Feature dataset '" + name + "' not found in '" + PathName() + "'");
}

std::shared_ptr<FeatureDataset> FeatureWorkspace::CreateFeatureDataset(const std::string& name,
                                                                       const std::shared_ptr<SpatialReference>&) {
  throw Error(err::InvalidArgument, ClassName(), "Feature dataset '" + name + "' cannot be created in a folder");
}

bool RasterWorkspace::CanCreate(const std::string& name, const std::string& formatKey) {
  if (!RasterFormat::IsKnown(formatKey) || formatKey == "GDB") return false;
  if (formatKey == "GRID" && !grid::IsValidGridName(name)) return false;
  // The path test also catches files that are not rasters, while the lookup catches listed rasters
  // whose names differ only in case.
  return !os::PathExists(JoinPath(PathName(), name)) && !DatasetExists(dataset_type::RasterDataset, name);
}

namespace {
// Being noreturn lets the callers below end without a return value.
[[noreturn]] void NoRasters(const std::string& className) {
  throw Error(err::RasterInGeodatabase, className,
              "Raster datasets cannot be stored in a geodatabase on this platform; choose a folder");
}
}  // namespace

std::shared_ptr<RasterDataset> DatabaseRasterWorkspace::OpenRasterDataset(const std::string&) {
  NoRasters(ClassName());
}
std::shared_ptr<RasterDataset> DatabaseRasterWorkspace::SaveAsRasterDataset(const std::string&,
                                                                            const std::shared_ptr<Object>&) {
  NoRasters(ClassName());
}
std::shared_ptr<RasterDataset> DatabaseRasterWorkspace::CreateRasterDataset(const std::string&) {
  NoRasters(ClassName());
}

}  // namespace host
