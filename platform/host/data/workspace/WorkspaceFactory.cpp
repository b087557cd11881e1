/*
 * Turns paths into open workspaces and makes new ones on disk or in memory, with one factory for
 * each kind. OpenFromFile checks that the path has the shape its kind needs and throws if it does
 * not, while IsWorkspace answers the same sort of question with true or false. Create makes the
 * folder, dataset or memory store and hands back a WorkspaceName, whose Open goes through the
 * matching factory again unless the name already holds a live workspace. Folder kinds need just a
 * directory, whereas geodatabases and GeoPackages are opened through GDAL, so EnsureGdal runs
 * before their drivers are used. SessionTempWorkspace stands apart and shares one raster folder
 * workspace among its callers.
 */
#include "platform/host/data/workspace/WorkspaceFactory.h"

#include <gdal_priv.h>

#include <atomic>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/workspace/WorkspaceKinds.h"
#include "platform/os/Files.h"

namespace host {

namespace {

[[noreturn]] void CannotOpen(const std::string& path, const std::string& kind, const CplCapture* capture = nullptr) {
  ThrowError(err::CannotOpen, "WorkspaceFactory", "Cannot open '" + path + "' as " + kind, capture);
}

// Being noreturn lets functions that return a value end in this call without a return statement,
// as the personal geodatabase factory does.
[[noreturn]] void Personal() {
  throw Error(err::PersonalGeodatabase, "WorkspaceFactory",
              "Personal geodatabases (.mdb) are not supported on this platform; use a file geodatabase (.gdb) or a "
              "folder");
}

// The suffix tests look at the spelling of the path and ignore case; they do not touch the disk.
// Callers add their own directory or existence check, because a folder can bear any of these
// endings.
bool IsGdbPath(const std::string& path) { return IEndsWith(AbsolutePath(path), ".gdb"); }
bool IsMdbPath(const std::string& path) { return IEndsWith(AbsolutePath(path), ".mdb"); }
bool IsGpkgPath(const std::string& path) { return IEndsWith(AbsolutePath(path), ".gpkg"); }

// Shared by the raster folder and file geodatabase factories, which have already checked that the
// path is a .gdb directory. The capture is set up before the open so that it is in place when GDAL
// reports why it failed.
std::shared_ptr<Workspace> OpenGeodatabase(const std::string& path) {
  CplCapture capture;
  auto shared = OpenGeodatabaseSource(path);
  if (!shared) CannotOpen(path, "a file geodatabase", &capture);
  return std::make_shared<LayerWorkspace>(path, WorkspaceKind::FileGeodatabase, shared);
}

// The parent must already exist, since just one level is made. A plain file with the wanted name
// counts as existing too, so nothing on disk is replaced.
std::shared_ptr<WorkspaceName> CreateFolder(const std::string& parent, const std::string& name, WorkspaceKind kind) {
  std::string path = AbsolutePath(JoinPath(parent, name));
  if (!os::IsDirectory(AbsolutePath(parent))) CannotOpen(parent, "a folder");
  if (os::PathExists(path))
    throw Error(err::AlreadyExists, "WorkspaceFactory", "Dataset '" + name + "' already exists in '" + parent + "'");
  os::CreateFolder(path);
  return std::make_shared<WorkspaceName>(path, kind);
}

}  // namespace

// A live workspace wins over the path. Without one, each call builds a new workspace object
// through the factory, because the result is not stored back in the name.
std::shared_ptr<Workspace> WorkspaceName::Open() const {
  if (live_) return live_;
  switch (kind_) {
    case WorkspaceKind::RasterFolder:
      return RasterFolderWorkspaceFactory().OpenFromFile(path_);
    case WorkspaceKind::Shapefile:
      return ShapefileWorkspaceFactory().OpenFromFile(path_);
    case WorkspaceKind::TextFile:
      return TextFileWorkspaceFactory().OpenFromFile(path_);
    case WorkspaceKind::FileGeodatabase:
      return FileGeodatabaseWorkspaceFactory().OpenFromFile(path_);
    case WorkspaceKind::GeoPackage:
      return GeoPackageWorkspaceFactory().OpenFromFile(path_);
    // Memory workspaces have no path to open again, so a name of this kind that holds no live
    // workspace falls through to the error below.
    case WorkspaceKind::InMemory:
      break;
  }
  throw Error(err::CannotOpen, ClassName(), "Cannot open '" + path_ + "' as an in-memory workspace");
}

// --- raster folders -----------------------------------------------------------

std::shared_ptr<Workspace> RasterFolderWorkspaceFactory::OpenFromFile(const std::string& path, int64_t) {
  EnsureGdal();
  // Tested before the directory check, so any .mdb path gets the explanation about personal
  // geodatabases and not a plain failure to open.
  if (IsMdbPath(path)) Personal();
  std::string abs = AbsolutePath(path);
  if (!os::IsDirectory(abs)) CannotOpen(path, "a raster folder");
  // A file geodatabase is a directory on disk and would pass as a raster folder. It is opened as a
  // geodatabase instead, so the caller gets a LayerWorkspace here and not a RasterFolderWorkspace.
  if (IsGdbPath(abs)) return OpenGeodatabase(abs);
  return std::make_shared<RasterFolderWorkspace>(abs);
}

bool RasterFolderWorkspaceFactory::IsWorkspace(const std::string& path) {
  return !IsMdbPath(path) && os::IsDirectory(AbsolutePath(path));
}

std::shared_ptr<WorkspaceName> RasterFolderWorkspaceFactory::Create(const std::string& parent, const std::string& name,
                                                                    const std::shared_ptr<Object>&, int64_t) {
  if (IsMdbPath(name)) Personal();
  return CreateFolder(parent, name, WorkspaceKind::RasterFolder);
}

// --- shapefile and text folders -----------------------------------------------

std::shared_ptr<Workspace> ShapefileWorkspaceFactory::OpenFromFile(const std::string& path, int64_t) {
  EnsureGdal();
  if (IsMdbPath(path)) Personal();
  std::string abs = AbsolutePath(path);
  // The directory test alone would accept a .gdb, which is a folder too, so it is ruled out by its
  // ending.
  if (!os::IsDirectory(abs) || IsGdbPath(abs)) CannotOpen(path, "a shapefile folder");
  return std::make_shared<FolderFeatureWorkspace>(abs, WorkspaceKind::Shapefile);
}

bool ShapefileWorkspaceFactory::IsWorkspace(const std::string& path) {
  std::string abs = AbsolutePath(path);
  return os::IsDirectory(abs) && !IsGdbPath(abs) && !IsMdbPath(abs);
}

std::shared_ptr<WorkspaceName> ShapefileWorkspaceFactory::Create(const std::string& parent, const std::string& name,
                                                                 const std::shared_ptr<Object>&, int64_t) {
  return CreateFolder(parent, name, WorkspaceKind::Shapefile);
}

std::shared_ptr<Workspace> TextFileWorkspaceFactory::OpenFromFile(const std::string& path, int64_t) {
  EnsureGdal();
  std::string abs = AbsolutePath(path);
  if (!os::IsDirectory(abs) || IsGdbPath(abs)) CannotOpen(path, "a text file folder");
  return std::make_shared<FolderFeatureWorkspace>(abs, WorkspaceKind::TextFile);
}

bool TextFileWorkspaceFactory::IsWorkspace(const std::string& path) {
  std::string abs = AbsolutePath(path);
  return os::IsDirectory(abs) && !IsGdbPath(abs);
}

std::shared_ptr<WorkspaceName> TextFileWorkspaceFactory::Create(const std::string& parent, const std::string& name,
                                                                const std::shared_ptr<Object>&, int64_t) {
  return CreateFolder(parent, name, WorkspaceKind::TextFile);
}

// --- file geodatabases --------------------------------------------------------

std::shared_ptr<Workspace> FileGeodatabaseWorkspaceFactory::OpenFromFile(const std::string& path, int64_t) {
  EnsureGdal();
  if (IsMdbPath(path)) Personal();
  std::string abs = AbsolutePath(path);
  if (!IsGdbPath(abs) || !os::IsDirectory(abs)) CannotOpen(path, "a file geodatabase");
  return OpenGeodatabase(abs);
}

// The ending and the directory are checked first because they are cheap; then a read-only trial
// open, limited to the one driver, decides. The trial handle is dropped at once, and any exception
// counts as no.
bool FileGeodatabaseWorkspaceFactory::IsWorkspace(const std::string& path) {
  try {
    std::string abs = AbsolutePath(path);
    if (!IsGdbPath(abs) || !os::IsDirectory(abs)) return false;
    const char* drivers[] = {"OpenFileGDB", nullptr};
    return OpenOgrSource(abs, false, nullptr, drivers) != nullptr;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<WorkspaceName> FileGeodatabaseWorkspaceFactory::Create(const std::string& parent,
                                                                       const std::string& name,
                                                                       const std::shared_ptr<Object>&, int64_t) {
  EnsureGdal();
  // Refused before the ending is added; otherwise "a.mdb" would become "a.mdb.gdb".
  if (IsMdbPath(name)) Personal();
  std::string folder = AbsolutePath(parent);
  if (!os::IsDirectory(folder)) CannotOpen(parent, "a folder");
  // The ending is added only when missing, whatever its case: "Parcels" becomes "Parcels.gdb",
  // while "Parcels.GDB" stays as it is. The existence check below uses the completed name.
  std::string file = IEndsWith(name, ".gdb") ? name : name + ".gdb";
  std::string path = JoinPath(folder, file);
  if (os::PathExists(path))
    throw Error(err::AlreadyExists, "WorkspaceFactory", "Dataset '" + file + "' already exists in '" + folder + "'");
  CplCapture capture;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
  // No bands and no raster size ask the driver for a container without raster data. A missing
  // driver and a failed Create both pass on null, so one check covers them.
  OgrSource source = AdoptOgrSource(driver ? driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
  if (!source) ThrowError(err::WriteFailed, "WorkspaceFactory", "Cannot create '" + path + "'", &capture);
  // Gives up the creating handle before the name is returned, so that a later Open starts from a
  // closed dataset.
  source.reset();
  return std::make_shared<WorkspaceName>(path, WorkspaceKind::FileGeodatabase);
}

// --- GeoPackages ----------------------------------------------------------------

std::shared_ptr<Workspace> GeoPackageWorkspaceFactory::OpenFromFile(const std::string& path, int64_t) {
  EnsureGdal();
  std::string abs = AbsolutePath(path);
  // Unlike a file geodatabase, a GeoPackage is a single file, so a directory with the .gpkg ending
  // is refused.
  if (!IsGpkgPath(abs) || !os::PathExists(abs) || os::IsDirectory(abs)) CannotOpen(path, "a GeoPackage");
  CplCapture capture;
  std::string why;
  auto shared = OpenGeodatabaseSource(abs, &why);
  // The lock case is tested ahead of the general failure, so that the user learns the package is
  // held elsewhere and not merely that it cannot be opened.
  if (!shared && SaysDatabaseLocked(why))
    throw Error(err::CannotOpen, "WorkspaceFactory",
                "Cannot open '" + path + "' as a GeoPackage: " + kPackageHeldLocked);
  if (!shared) CannotOpen(path, "a GeoPackage", &capture);
  return std::make_shared<LayerWorkspace>(abs, WorkspaceKind::GeoPackage, shared);
}

bool GeoPackageWorkspaceFactory::IsWorkspace(const std::string& path) {
  try {
    std::string abs = AbsolutePath(path);
    if (!IsGpkgPath(abs) || !os::PathExists(abs) || os::IsDirectory(abs)) return false;
    const char* drivers[] = {"GPKG", nullptr};
    return OpenOgrSource(abs, false, nullptr, drivers) != nullptr;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<WorkspaceName> GeoPackageWorkspaceFactory::Create(const std::string& parent, const std::string& name,
                                                                  const std::shared_ptr<Object>&, int64_t) {
  EnsureGdal();
  std::string folder = AbsolutePath(parent);
  if (!os::IsDirectory(folder)) CannotOpen(parent, "a folder");
  std::string file = IEndsWith(name, ".gpkg") ? name : name + ".gpkg";
  std::string path = JoinPath(folder, file);
  if (os::PathExists(path))
    throw Error(err::AlreadyExists, "WorkspaceFactory", "Dataset '" + file + "' already exists in '" + folder + "'");
  CplCapture capture;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  OgrSource source = AdoptOgrSource(driver ? driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
  if (!source) ThrowError(err::WriteFailed, "WorkspaceFactory", "Cannot create '" + path + "'", &capture);
  // Closes the new package before its name is handed out, as for file geodatabases.
  source.reset();
  return std::make_shared<WorkspaceName>(path, WorkspaceKind::GeoPackage);
}

// --- personal geodatabases: refused -------------------------------------------

std::shared_ptr<Workspace> PersonalGeodatabaseWorkspaceFactory::OpenFromFile(const std::string&, int64_t) {
  Personal();
}
bool PersonalGeodatabaseWorkspaceFactory::IsWorkspace(const std::string&) { return false; }
std::shared_ptr<WorkspaceName> PersonalGeodatabaseWorkspaceFactory::Create(const std::string&, const std::string&,
                                                                           const std::shared_ptr<Object>&, int64_t) {
  Personal();
}

// --- in memory ----------------------------------------------------------------

std::shared_ptr<Workspace> InMemoryWorkspaceFactory::OpenFromFile(const std::string& path, int64_t) {
  CannotOpen(path, "an in-memory workspace");
}
bool InMemoryWorkspaceFactory::IsWorkspace(const std::string&) { return false; }

// The name returned carries the workspace itself, since OpenFromFile of this factory always throws
// and Open could not find the data again.
std::shared_ptr<WorkspaceName> InMemoryWorkspaceFactory::Create(const std::string&, const std::string& name,
                                                                const std::shared_ptr<Object>&, int64_t) {
  EnsureGdal();
  // Numbers the datasets across the whole process, so two workspaces both called "scratch" get the
  // labels "scratch_1" and "scratch_2". The workspace and its name keep the plain "scratch".
  static std::atomic<int> serial{0};
  CplCapture capture;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("Memory");
  std::string label = name + "_" + std::to_string(++serial);
  OgrSource source = AdoptOgrSource(driver ? driver->Create(label.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
  if (!source) ThrowError(err::WriteFailed, "WorkspaceFactory", "Cannot create the in-memory workspace", &capture);
  auto ws = std::make_shared<LayerWorkspace>(name, WorkspaceKind::InMemory,
                                             std::make_shared<LayerSource>(LayerSource{source, {}}));
  return std::make_shared<WorkspaceName>(name, WorkspaceKind::InMemory, ws);
}

// The cache is a weak pointer: callers share one workspace while somebody holds it, and it goes
// when the last holder lets go.
std::shared_ptr<FolderRasterWorkspace> SessionTempWorkspace() {
  static std::weak_ptr<FolderRasterWorkspace> cached;
  auto ws = cached.lock();
  std::string folder = AbsolutePath(os::SessionTempFolder());
  // A new workspace is also made when the session folder has changed since the cached one was
  // built; holders of the old one keep it. The folder is created first if it is absent.
  if (!ws || ws->PathName() != folder) {
    if (!os::IsDirectory(folder)) os::CreateFolder(folder);
    ws = std::make_shared<RasterFolderWorkspace>(folder);
    cached = ws;
  }
  return ws;
}

}  // namespace host
