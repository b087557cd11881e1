#pragma once
// The workspace kinds behind the factories.

#include <memory>
#include <string>
#include <vector>

#include "platform/host/data/Workspace.h"
#include "platform/host/data/workspace/OgrTable.h"

namespace host {

// A folder of rasters: files GDAL reads and GRID directories.
class RasterFolderWorkspace : public FolderRasterWorkspace {
 public:
  explicit RasterFolderWorkspace(std::string path) : Workspace(std::move(path), WorkspaceKind::RasterFolder) {}
  std::vector<std::pair<std::string, int32_t>> ListDatasets() override;
  std::shared_ptr<Dataset> OpenDataset(int32_t type, const std::string& name) override;
  bool CanDeleteDataset(const Dataset& dataset) override;
  void DeleteDataset(Dataset& dataset) override;
  void RenameDataset(Dataset& dataset, const std::string& newName) override;
  std::string DatasetCategory(int32_t type) const override;
  std::shared_ptr<RasterDataset> OpenRasterDataset(const std::string& name) override;
  std::shared_ptr<RasterDataset> CreateRasterDataset(const std::string& name, const std::string& formatKey,
                                                     const Point& originLowerLeft, int32_t cols, int32_t rows,
                                                     double cellX, double cellY, int32_t bandCount, int32_t pixelType,
                                                     const std::shared_ptr<SpatialReference>& sr,
                                                     bool permanent) override;
};

// A folder of shapefiles and dBASE tables, or of text (CSV) tables: one OGR
// data source per file.
class FolderFeatureWorkspace : public FeatureWorkspace {
 public:
  FolderFeatureWorkspace(std::string path, WorkspaceKind kind) : Workspace(std::move(path), kind) {}
  std::vector<std::pair<std::string, int32_t>> ListDatasets() override;
  std::shared_ptr<Dataset> OpenDataset(int32_t type, const std::string& name) override;
  void DeleteDataset(Dataset& dataset) override;
  void RenameDataset(Dataset& dataset, const std::string& newName) override;
  std::string DatasetPath(const std::string& name, int32_t type) const override;
  std::string DatasetCategory(int32_t type) const override;
  std::shared_ptr<Table> OpenTable(const std::string& name) override;
  std::shared_ptr<FeatureClass> OpenFeatureClass(const std::string& name) override;
  std::shared_ptr<Table> CreateTable(const std::string& name, const std::shared_ptr<Fields>& fields,
                                     const std::shared_ptr<Object>& clsid, const std::shared_ptr<Object>& extClsid,
                                     const std::string& keyword) override;
  std::shared_ptr<FeatureClass> CreateFeatureClass(const std::string& name, const std::shared_ptr<Fields>& fields,
                                                   const std::shared_ptr<Object>& clsid,
                                                   const std::shared_ptr<Object>& extClsid, int32_t featureType,
                                                   const std::string& shapeFieldName,
                                                   const std::string& keyword) override;

 private:
  bool IsText() const { return kind_ == WorkspaceKind::TextFile; }
  std::vector<std::string> FileSet(const std::string& stem, int32_t type) const;
};

// What every workspace object on one file geodatabase shares (an in-memory
// workspace has its own): one OGR data source, so that no two handles write
// the same files, and the feature datasets with their classes. GDAL's group
// view of a geodatabase is read once, at open: it is missing on a new
// geodatabase, ignores layers created later and keeps pointers to deleted
// ones.
struct LayerSource {
  struct FeatureDatasetEntry {
    std::string name;
    std::shared_ptr<SpatialReference> sr;
    std::vector<std::string> classes;
  };
  OgrSource source;
  std::vector<FeatureDatasetEntry> featureDatasets;
};

// The live source of the file geodatabase or GeoPackage at `path`, or one
// newly opened on it (update mode when it is writable); null when OGR cannot
// open it, and then OGR's reason in `failure` when given.
std::shared_ptr<LayerSource> OpenGeodatabaseSource(const std::string& path, std::string* failure = nullptr);
// Whether OGR's reason for a failed open says that SQLite found the
// database locked by another connection.
bool SaysDatabaseLocked(const std::string& failure);
// The live source of the file geodatabase at `path`; null when none is open.
std::shared_ptr<LayerSource> LiveGeodatabaseSource(const std::string& path);
// Opens `shared`'s data source again on `path` (after its files were
// replaced) and reads its feature datasets anew; the source is null when
// OpenFileGDB cannot open it.
void ReopenGeodatabaseSource(LayerSource& shared, const std::string& path);

// A file geodatabase or an in-memory workspace: one OGR data source with
// many layers.
class LayerWorkspace : public FeatureWorkspace, public DatabaseRasterWorkspace {
 public:
  LayerWorkspace(std::string path, WorkspaceKind kind, std::shared_ptr<LayerSource> shared)
      : Workspace(std::move(path), kind), shared_(std::move(shared)) {}
  bool Exists() const override;
  std::vector<std::pair<std::string, int32_t>> ListDatasets() override;
  std::shared_ptr<Dataset> OpenDataset(int32_t type, const std::string& name) override;
  bool CanDeleteDataset(const Dataset& dataset) override;
  void DeleteDataset(Dataset& dataset) override;
  void RenameDataset(Dataset& dataset, const std::string& newName) override;
  std::string DatasetPath(const std::string& name, int32_t type) const override;
  std::string DatasetCategory(int32_t type) const override;
  std::shared_ptr<Table> OpenTable(const std::string& name) override;
  std::shared_ptr<FeatureClass> OpenFeatureClass(const std::string& name) override;
  std::shared_ptr<FeatureDataset> OpenFeatureDataset(const std::string& name) override;
  std::shared_ptr<Table> CreateTable(const std::string& name, const std::shared_ptr<Fields>& fields,
                                     const std::shared_ptr<Object>& clsid, const std::shared_ptr<Object>& extClsid,
                                     const std::string& keyword) override;
  std::shared_ptr<FeatureClass> CreateFeatureClass(const std::string& name, const std::shared_ptr<Fields>& fields,
                                                   const std::shared_ptr<Object>& clsid,
                                                   const std::shared_ptr<Object>& extClsid, int32_t featureType,
                                                   const std::string& shapeFieldName,
                                                   const std::string& keyword) override;
  // Stored in the geodatabase at once, so that it exists for every workspace
  // object and after a restart even while it holds no class.
  std::shared_ptr<FeatureDataset> CreateFeatureDataset(const std::string& name,
                                                       const std::shared_ptr<SpatialReference>& sr) override;
  // Creates a feature class inside a feature dataset (file geodatabases).
  std::shared_ptr<FeatureClass> CreateFeatureClassIn(const std::string& featureDataset, const std::string& name,
                                                     const std::shared_ptr<Fields>& fields,
                                                     const std::string& shapeFieldName);
  std::vector<std::string> FeatureDatasetNames();
  std::vector<std::string> ClassesOf(const std::string& featureDataset);
  // The dataset's own spatial reference, else that of its first class.
  std::shared_ptr<SpatialReference> FeatureDatasetSpatialReference(const std::string& featureDataset);
  // Error 20003 when the geodatabase could not be opened again after its
  // files were restored.
  const OgrSource& Source() const {
    if (!shared_->source) throw Error(err::CannotOpen, "Workspace", "Cannot open '" + path_ + "' again");
    return shared_->source;
  }

 private:
  OGRLayer* FindLayer(const std::string& name) const;
  LayerSource::FeatureDatasetEntry* FindFeatureDataset(const std::string& name);
  OgrFlavour Flavour() const { return kind_ == WorkspaceKind::InMemory ? OgrFlavour::Memory : OgrFlavour::Geodatabase; }
  std::string DefaultOid() const { return "OBJECTID"; }
  std::shared_ptr<Dataset> Wrap(OGRLayer* layer, const std::string& featureDataset = "");
  std::shared_ptr<LayerSource> shared_;
};

// The fields of a creation request split into the OGR layer options and the
// attribute fields (strict rules per kind).
struct CreationPlan {
  std::string oidName;
  std::string shapeName;
  std::shared_ptr<GeometryDef> geometryDef;
  std::vector<std::shared_ptr<Field>> attributes;
};
CreationPlan PlanCreation(OgrFlavour flavour, const std::shared_ptr<Fields>& fields, bool featureClass);
int WkbTypeOf(const GeometryDef& def, bool shapefile);

}  // namespace host
