/*
 * Gives a path its category text and opens the dataset behind it. CategoryOfPath looks for a
 * geodatabase in the path first, then at the file system, and falls back to the parent for what
 * does not exist. MakeCatalogItem picks the item class from that text, and CatalogDataset::Dataset
 * later picks the workspace factory from the same text, so the category strings must agree between
 * the functions here.
 */
#include "platform/host/app/CatalogItem.h"

#include <gdal_priv.h>

#include "platform/host/data/Dataset.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/grid/GridWriter.h"
#include "platform/os/Files.h"

namespace host {

namespace {

// The geodatabase (".gdb" or ".mdb") a path lies in, and the rest of the path.
bool SplitGeodatabase(const std::string& path, std::string& database, std::string& inside) {
  // Walks up from the full path, so the innermost geodatabase wins. "/d/a.gdb/fd/roads" gives
  // database "/d/a.gdb" and inside "fd/roads"; the + 1 skips the slash between them. The database
  // itself gives an empty inside.
  std::string p = path;
  while (!p.empty() && p != "/") {
    if (IEndsWith(p, ".gdb") || IEndsWith(p, ".mdb")) {
      database = p;
      inside = path.size() > p.size() ? path.substr(p.size() + 1) : "";
      return true;
    }
    p = FolderOf(p);
  }
  return false;
}

std::string GeodatabaseCategory(const std::string& database, const std::string& inside) {
  std::string prefix = IEndsWith(database, ".mdb") ? "Personal Geodatabase" : "File Geodatabase";
  if (inside.empty()) return prefix;
  // A personal geodatabase is not opened to find the type; whatever lies inside it is called a
  // feature class.
  if (prefix == "Personal Geodatabase") return prefix + " Feature Class";
  std::string name = FileNameOf(inside);
  try {
    // A geodatabase that raises a host error here is treated like one without the name: the catch
    // below lets control go on to the container's category.
    auto ws = FileGeodatabaseWorkspaceFactory().OpenFromFile(database);
    for (const auto& d : ws->Datasets(dataset_type::Any)) {
      if (!IEquals(d->Name(), name)) continue;
      switch (d->Type()) {
        case dataset_type::FeatureDataset:
          return prefix + " Feature Dataset";
        case dataset_type::Table:
          return prefix + " Table";
        default:
          return prefix + " Feature Class";
      }
    }
  } catch (const host::Error&) {
  }
  // Not there (a name to be saved): the container's category.
  std::string parent = FolderOf(inside);
  // Each round drops the last part of the inside path. For a new "fd/roads" the feature dataset
  // "fd" is looked up next; when nothing is left, the geodatabase's own category is the answer.
  return parent.empty() ? prefix : GeodatabaseCategory(database, parent);
}

bool IsDatasetCategory(const std::string& category) {
  return category != "Folder" && category != "File Geodatabase" && category != "Personal Geodatabase" &&
         !category.empty();
}

}  // namespace

std::string CategoryOfPath(const std::string& rawPath) {
  std::string path = AbsolutePath(rawPath);
  std::string database, inside;
  if (SplitGeodatabase(path, database, inside)) return GeodatabaseCategory(database, inside);
  if (!os::PathExists(path)) {
    std::string parent = FolderOf(path);
    // The recursion ends at an existing ancestor, or with "Folder" once the path has no parent
    // other than itself.
    return parent.empty() || parent == path ? "Folder" : CategoryOfPath(parent);
  }
  if (os::IsDirectory(path)) {
    // A grid is a directory too, so it must be recognised before the plain folder answer.
    if (grid::IsGridDirectory(path)) return "Raster Dataset";
    return "Folder";
  }
  std::string ext = ToLower(ExtensionOf(path));
  if (ext == "shp") return "Shapefile";
  if (ext == "dbf") {
    // A .dbf with a .shp of the same stem beside it is that shapefile's attribute table. Case is
    // ignored, so "ROADS.DBF" next to "roads.shp" is a "Shapefile"; alone it is a "dBASE Table".
    std::string stem = StemOf(FileNameOf(path));
    for (const auto& e : os::ListFiles(FolderOf(path)))
      if (IEquals(StemOf(e), stem) && IEquals(ExtensionOf(e), "shp")) return "Shapefile";
    return "dBASE Table";
  }
  if (ext == "csv" || ext == "txt") return "Text File";
  EnsureGdal();
  CplCapture quiet;
  if (GDALIdentifyDriver(path.c_str(), nullptr)) return "Raster Dataset";
  return "File";
}

// The category is computed from fullName_, which is declared first and therefore already set.
CatalogItem::CatalogItem(std::string fullName, std::optional<std::string> category)
    : fullName_(AbsolutePath(fullName)), category_(category ? *category : CategoryOfPath(fullName_)) {}

std::shared_ptr<CatalogItem> CatalogItem::Parent() const {
  std::string parent = FolderOf(fullName_);
  if (parent.empty() || parent == fullName_) return nullptr;
  return MakeCatalogItem(parent);
}

bool CatalogItem::IsDataset() const { return IsDatasetCategory(category_); }

std::shared_ptr<host::Dataset> CatalogDataset::Dataset() const {
  const std::string& c = Category();
  std::string folder = FolderOf(FullName());
  std::string name = FileNameOf(FullName());
  if (c == "Raster Dataset")
    return Query<RasterWorkspace>(RasterFolderWorkspaceFactory().OpenFromFile(folder))->OpenRasterDataset(name);
  if (c == "Shapefile")
    return Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(folder))->OpenFeatureClass(name);
  if (c == "dBASE Table")
    return Query<FeatureWorkspace>(ShapefileWorkspaceFactory().OpenFromFile(folder))->OpenTable(name);
  if (c == "Text File")
    return Query<FeatureWorkspace>(TextFileWorkspaceFactory().OpenFromFile(folder))->OpenTable(name);
  std::string database, inside;
  if (SplitGeodatabase(FullName(), database, inside) && !inside.empty()) {
    auto ws = FileGeodatabaseWorkspaceFactory().OpenFromFile(database);
    // The type is read from the category's wording: "File Geodatabase Table" opens a table, and a
    // category with neither phrase opens a feature class. Only the last part of the inside path is
    // passed as the name, so "fd/roads" opens "roads".
    int32_t type = c.find("Feature Dataset") != std::string::npos ? dataset_type::FeatureDataset
                   : c.find("Table") != std::string::npos         ? dataset_type::Table
                                                                  : dataset_type::FeatureClass;
    return ws->OpenDataset(type, FileNameOf(inside));
  }
  // Reached by a category that has no branch above when the path is not inside a geodatabase.
  throw Error(err::CannotOpen, ClassName(), "Cannot open '" + FullName() + "' as " + c);
}

std::shared_ptr<CatalogItem> MakeCatalogItem(const std::string& path, std::optional<std::string> category) {
  // Settled once and handed to the constructor, which would otherwise compute it again.
  std::string c = category ? *category : CategoryOfPath(path);
  if (IsDatasetCategory(c) && c != "File") return std::make_shared<CatalogDataset>(path, c);
  return std::make_shared<CatalogItem>(path, c);
}

}  // namespace host
