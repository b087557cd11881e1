#pragma once
// Where a layer's or table's data live, as the map document names it: the
// workspace (path and kind), the dataset as the workspace names it and, for
// a raster layer showing one band, that band.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/Error.h"

namespace host {

class Dataset;
class Workspace;
class RasterDataset;
class FeatureClass;
class Table;

struct DataSource {
  std::string workspace;      // absolute path (relative ones are resolved when read)
  std::string workspaceKind;  // "RasterFolder", "Shapefile", "TextFile", "FileGDB", "GeoPackage", "PersonalGDB"
  std::string dataset;
  std::optional<int32_t> band;  // 0-based

  bool operator==(const DataSource&) const = default;
};

// The source of an open dataset; nullopt for temporary (session or
// in-memory) data, which a document cannot name.
std::optional<DataSource> SourceOfDataset(const Dataset& dataset);

// Opening a source; a failure raises the data layer's error (20003, 20001,
// 20010) naming the path.
std::shared_ptr<Workspace> OpenSourceWorkspace(const DataSource& source);
std::shared_ptr<RasterDataset> OpenRasterSource(const DataSource& source);
std::shared_ptr<FeatureClass> OpenFeatureClassSource(const DataSource& source);
std::shared_ptr<Table> OpenTableSource(const DataSource& source);

// The source of a file given on a command line: a raster file or GRID
// directory (or a subdataset of a file, by its GDAL name), a shapefile, or a table (.dbf, .csv, .txt, or a table inside
// a .gdb directory). The path is made absolute.
DataSource RasterSourceForPath(const std::string& path);
DataSource FeatureSourceForPath(const std::string& path);
DataSource TableSourceForPath(const std::string& path);
// The dataset `name` of the GeoPackage file or .gdb directory `container`,
// whatever the name holds ("/", a ".gpkg" ending): what a path below the
// container cannot name. Error 5 when the container is neither.
DataSource SourceInContainer(const std::string& container, const std::string& name);

bool IsKnownWorkspaceKind(const std::string& kind);

}  // namespace host
