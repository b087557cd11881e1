#pragma once
// Workspace factories: open or create a workspace of one kind from a path.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/data/Workspace.h"

namespace host {

class WorkspaceName : public Object {
 public:
  WorkspaceName(std::string path, WorkspaceKind kind, std::shared_ptr<Workspace> live = nullptr)
      : path_(std::move(path)), kind_(kind), live_(std::move(live)) {}
  std::string ClassName() const override { return "WorkspaceName"; }
  const std::string& PathName() const { return path_; }
  WorkspaceKind Kind() const { return kind_; }
  std::shared_ptr<Workspace> Open() const;

 private:
  std::string path_;
  WorkspaceKind kind_;
  std::shared_ptr<Workspace> live_;  // in-memory workspaces live in their name
};

class WorkspaceFactory : public Object {
 public:
  // A failure → error 20003 naming the path and the kind.
  virtual std::shared_ptr<Workspace> OpenFromFile(const std::string& path, int64_t hWnd = 0) = 0;
  // Never throws.
  virtual bool IsWorkspace(const std::string& path) = 0;
  virtual std::shared_ptr<WorkspaceName> Create(const std::string& parentPath, const std::string& name,
                                                const std::shared_ptr<Object>& props, int64_t hWnd = 0) = 0;
};

#define QUARNEL_DECLARE_FACTORY(Name)                                                                       \
  class Name : public WorkspaceFactory {                                                                    \
   public:                                                                                                  \
    std::string ClassName() const override { return #Name; }                                                \
    std::shared_ptr<Workspace> OpenFromFile(const std::string& path, int64_t hWnd = 0) override;            \
    bool IsWorkspace(const std::string& path) override;                                                     \
    std::shared_ptr<WorkspaceName> Create(const std::string& parentPath, const std::string& name,           \
                                          const std::shared_ptr<Object>& props, int64_t hWnd = 0) override; \
  };

QUARNEL_DECLARE_FACTORY(RasterFolderWorkspaceFactory)
QUARNEL_DECLARE_FACTORY(ShapefileWorkspaceFactory)
QUARNEL_DECLARE_FACTORY(TextFileWorkspaceFactory)
QUARNEL_DECLARE_FACTORY(FileGeodatabaseWorkspaceFactory)
// A GeoPackage file (.gpkg): its tables and feature classes, as a file
// geodatabase holds them. A package another program holds locked (in an
// exclusive transaction) is refused with error 20003 "Cannot open '<path>'
// as a GeoPackage: " + kPackageHeldLocked, after SQLite's wait for it.
QUARNEL_DECLARE_FACTORY(GeoPackageWorkspaceFactory)
inline constexpr const char* kPackageHeldLocked = "another program holds the package locked";
QUARNEL_DECLARE_FACTORY(PersonalGeodatabaseWorkspaceFactory)
QUARNEL_DECLARE_FACTORY(InMemoryWorkspaceFactory)
#undef QUARNEL_DECLARE_FACTORY

// The session's temporary raster-folder workspace (os::SessionTempFolder()).
std::shared_ptr<FolderRasterWorkspace> SessionTempWorkspace();

}  // namespace host
