#pragma once
// Workspaces: folders of rasters, shapefiles/dBASE tables or text tables,
// file geodatabases and in-memory workspaces.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/data/Dataset.h"

namespace host {

class Table;
class FeatureClass;
class FeatureDataset;
class Fields;
class RasterDataset;
class Point;
class Raster;

// A GeoPackage is one file of tables and feature classes, kept as a file
// geodatabase keeps them.
enum class WorkspaceKind { RasterFolder, Shapefile, TextFile, FileGeodatabase, GeoPackage, InMemory };

namespace workspace_type {
inline constexpr int32_t FileSystem = 0;
inline constexpr int32_t LocalDatabase = 1;
}  // namespace workspace_type

class SqlSyntax : public Object {
 public:
  std::string ClassName() const override { return "SqlSyntax"; }
  // 3 and 4 (identifier prefix and suffix): a double quote; others empty.
  std::string SpecialCharacter(int32_t code) const { return code == 3 || code == 4 ? "\"" : ""; }
};

class Workspace : public Object, public std::enable_shared_from_this<Workspace> {
 public:
  Workspace(std::string path, WorkspaceKind kind);
  std::string ClassName() const override { return "Workspace"; }
  ~Workspace() override = default;

  const std::string& PathName() const { return path_; }
  int32_t Type() const;
  WorkspaceKind Kind() const { return kind_; }
  virtual bool Exists() const;
  // Names in byte order; type 1 lists every kind.
  std::vector<std::shared_ptr<DatasetName>> Datasets(int32_t type);
  std::shared_ptr<host::SqlSyntax> SqlSyntax() const { return std::make_shared<host::SqlSyntax>(); }
  // ASCII case-insensitive on names.
  bool DatasetExists(int32_t type, const std::string& name);

  // --- for datasets and names ---------------------------------------------
  virtual std::vector<std::pair<std::string, int32_t>> ListDatasets() = 0;  // name, type
  virtual std::shared_ptr<Dataset> OpenDataset(int32_t type, const std::string& name) = 0;
  virtual bool CanDeleteDataset(const Dataset& dataset);
  virtual void DeleteDataset(Dataset& dataset) = 0;
  virtual void RenameDataset(Dataset& dataset, const std::string& newName) = 0;
  virtual std::string DatasetPath(const std::string& name, int32_t type) const;
  virtual std::string DatasetCategory(int32_t type) const;

 protected:
  Workspace() = default;  // for the interfaces; the concrete kind sets path and kind
  std::string path_;
  WorkspaceKind kind_ = WorkspaceKind::RasterFolder;
};

class FeatureWorkspace : public virtual Workspace {
 public:
  // Names may carry ".dbf"/".shp" (any case); missing → error 20001.
  virtual std::shared_ptr<Table> OpenTable(const std::string& name) = 0;
  virtual std::shared_ptr<FeatureClass> OpenFeatureClass(const std::string& name) = 0;
  virtual std::shared_ptr<FeatureDataset> OpenFeatureDataset(const std::string& name);
  // An existing name → error 20002. clsid and extClsid are accepted and ignored.
  virtual std::shared_ptr<Table> CreateTable(const std::string& name, const std::shared_ptr<Fields>& fields,
                                             const std::shared_ptr<Object>& clsid,
                                             const std::shared_ptr<Object>& extClsid, const std::string& keyword) = 0;
  virtual std::shared_ptr<FeatureClass> CreateFeatureClass(const std::string& name,
                                                           const std::shared_ptr<Fields>& fields,
                                                           const std::shared_ptr<Object>& clsid,
                                                           const std::shared_ptr<Object>& extClsid, int32_t featureType,
                                                           const std::string& shapeFieldName,
                                                           const std::string& keyword) = 0;
  virtual std::shared_ptr<FeatureDataset> CreateFeatureDataset(const std::string& name,
                                                               const std::shared_ptr<SpatialReference>& sr);
};

class RasterWorkspace : public virtual Workspace {
 public:
  // The name as listed (file name with extension; a GRID bare); missing → 20001.
  virtual std::shared_ptr<RasterDataset> OpenRasterDataset(const std::string& name) = 0;
  // The name is free and valid for the format.
  virtual bool CanCreate(const std::string& name, const std::string& formatKey);
};

class FolderRasterWorkspace : public RasterWorkspace {
 public:
  // A new dataset opened for writing; every cell starts as NoData.
  virtual std::shared_ptr<RasterDataset> CreateRasterDataset(const std::string& name, const std::string& formatKey,
                                                             const Point& originLowerLeft, int32_t cols, int32_t rows,
                                                             double cellX, double cellY, int32_t bandCount,
                                                             int32_t pixelType,
                                                             const std::shared_ptr<SpatialReference>& sr,
                                                             bool permanent) = 0;
};

// A file geodatabase seen as a raster workspace: it stores no rasters here.
class DatabaseRasterWorkspace : public virtual Workspace {
 public:
  std::shared_ptr<RasterDataset> OpenRasterDataset(const std::string& name);  // error 20011
  std::shared_ptr<RasterDataset> SaveAsRasterDataset(const std::string& name, const std::shared_ptr<Object>& raster);
  std::shared_ptr<RasterDataset> CreateRasterDataset(const std::string& name);
};

}  // namespace host
