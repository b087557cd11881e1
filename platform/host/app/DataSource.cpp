/*
 * Describes where a dataset is stored as a workspace path, a kind text and a dataset name, and
 * opens it again from that. The description comes from an open dataset, from a path the user
 * names, or from a container and a layer name. OpenSourceWorkspace turns the kind text back into a
 * workspace factory, and the raster, feature class and table openers go through it. Paths are
 * judged mostly by their endings, but a GeoPackage named alone is opened to see what it holds.
 */
#include "platform/host/app/DataSource.h"

#include <filesystem>

#include "platform/host/data/Workspace.h"
#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/SubdatasetNames.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/os/Files.h"

namespace host {

namespace {

const char* kDataSourceClass = "DataSource";

// An empty text means the workspace has no location to reopen; SourceOfDataset then gives no
// source.
std::string KindText(WorkspaceKind kind) {
  switch (kind) {
    case WorkspaceKind::RasterFolder:
      return "RasterFolder";
    case WorkspaceKind::Shapefile:
      return "Shapefile";
    case WorkspaceKind::TextFile:
      return "TextFile";
    case WorkspaceKind::FileGeodatabase:
      return "FileGDB";
    case WorkspaceKind::GeoPackage:
      return "GeoPackage";
    case WorkspaceKind::InMemory:
      return "";
  }
  return "";
}

std::string Absolute(const std::string& path) {
  // The path is normalised by its text alone, so symbolic links are not resolved. Trailing slashes
  // are removed because the later tests look at the ending: "/d/x/../a.gpkg/" becomes "/d/a.gpkg".
  // A lone "/" stays, and if the absolute path cannot be formed the given text is used.
  std::error_code ec;
  auto abs = std::filesystem::absolute(std::filesystem::path(path), ec);
  std::string text = ec ? path : abs.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Changes ASCII letters only, so the bytes of UTF-8 characters stay as they are whatever the
// locale.
std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Only the text is lowered, so the suffix must be passed in lower case.
bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && Lower(s.substr(s.size() - suffix.size())) == suffix;
}

// Cuts at the last dot: "roads.v2.shp" gives "roads.v2". A name whose only dot is the first
// character, such as ".shp", is kept whole.
std::string StripExtension(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

// These are the texts OpenSourceWorkspace accepts, compared with case. A new kind has to be added
// in both places.
bool IsKnownWorkspaceKind(const std::string& kind) {
  return kind == "RasterFolder" || kind == "Shapefile" || kind == "TextFile" || kind == "FileGDB" ||
         kind == "GeoPackage" || kind == "PersonalGDB";
}

std::optional<DataSource> SourceOfDataset(const Dataset& dataset) {
  auto workspace = dataset.Workspace();
  if (!workspace) return std::nullopt;
  std::string kind = KindText(workspace->Kind());
  if (kind.empty()) return std::nullopt;
  std::string temp = os::SessionTempFolder();
  const std::string& path = workspace->PathName();
  // A prefix test: a dataset in the session's temporary folder gets no source, like one in memory.
  // The added slash lets the folder itself match when the temporary path ends in a slash.
  if (!temp.empty() && (path + "/").rfind(temp, 0) == 0) return std::nullopt;
  return DataSource{path, kind, dataset.Name(), std::nullopt};
}

std::shared_ptr<Workspace> OpenSourceWorkspace(const DataSource& source) {
  std::shared_ptr<WorkspaceFactory> factory;
  if (source.workspaceKind == "RasterFolder")
    factory = std::make_shared<RasterFolderWorkspaceFactory>();
  else if (source.workspaceKind == "Shapefile")
    factory = std::make_shared<ShapefileWorkspaceFactory>();
  else if (source.workspaceKind == "TextFile")
    factory = std::make_shared<TextFileWorkspaceFactory>();
  else if (source.workspaceKind == "FileGDB")
    factory = std::make_shared<FileGeodatabaseWorkspaceFactory>();
  else if (source.workspaceKind == "GeoPackage")
    factory = std::make_shared<GeoPackageWorkspaceFactory>();
  else if (source.workspaceKind == "PersonalGDB")
    factory = std::make_shared<PersonalGeodatabaseWorkspaceFactory>();
  else
    throw Error(err::InvalidArgument, kDataSourceClass, "Unknown workspace kind '" + source.workspaceKind + "'");
  return factory->OpenFromFile(source.workspace, 0);
}

std::shared_ptr<RasterDataset> OpenRasterSource(const DataSource& source) {
  auto workspace = OpenSourceWorkspace(source);
  // Rasters come from two unrelated workspace interfaces, so the folder kind is tried first and
  // the database kind second; a workspace offering neither, such as one for text files, ends in
  // the error.
  if (auto folder = TryQuery<RasterWorkspace>(workspace)) return folder->OpenRasterDataset(source.dataset);
  if (auto gdb = TryQuery<DatabaseRasterWorkspace>(workspace)) return gdb->OpenRasterDataset(source.dataset);
  throw Error(err::CannotOpen, kDataSourceClass, "Cannot open '" + source.workspace + "' as a raster workspace");
}

std::shared_ptr<FeatureClass> OpenFeatureClassSource(const DataSource& source) {
  auto workspace = Query<FeatureWorkspace>(OpenSourceWorkspace(source));
  return workspace->OpenFeatureClass(source.dataset);
}

std::shared_ptr<Table> OpenTableSource(const DataSource& source) {
  auto workspace = Query<FeatureWorkspace>(OpenSourceWorkspace(source));
  return workspace->OpenTable(source.dataset);
}

DataSource RasterSourceForPath(const std::string& path) {
  // A subdataset is kept as its file's folder and its GDAL name with the
  // file's name alone, as the folder's other rasters are.
  if (!os::PathExists(path))
    if (const auto sub = ParseSubdatasetName(path)) {
      // The folder has to be taken from the absolute path of the file inside the subdataset name,
      // not from the whole name, which is no path. An existing path never gets here, so a real
      // file whose name looks like a subdataset's is used as a file.
      const std::string file = Absolute(sub->file);
      return DataSource{os::PathFolder(file), "RasterFolder", sub->WithFile(os::PathName(file)), std::nullopt};
    }
  // The extension stays part of a raster's name: "/d/dem.tif" gives folder "/d" and dataset
  // "dem.tif".
  std::string abs = Absolute(path);
  return DataSource{os::PathFolder(abs), "RasterFolder", os::PathName(abs), std::nullopt};
}

// A GeoPackage named alone stands for its one dataset of the kind asked
// for; one holding several must be told which (error 5 naming them).
DataSource OnlyDatasetOf(const std::string& package, int32_t type, const char* one, const char* many) {
  auto workspace = GeoPackageWorkspaceFactory().OpenFromFile(package, 0);
  auto names = workspace->Datasets(type);
  // Only an exact single match is taken. With the feature classes "a" and "b" in "/d/p.gpkg" the
  // error reads that it holds 2 feature classes (a, b) and asks for p.gpkg/NAME; with none it says
  // "no feature class".
  if (names.size() == 1) return DataSource{package, "GeoPackage", names[0]->Name(), std::nullopt};
  std::string list;
  for (const auto& n : names) list += (list.empty() ? "" : ", ") + n->Name();
  throw Error(err::InvalidArgument, kDataSourceClass,
              "'" + package + "' holds " +
                  (names.empty() ? std::string("no ") + one
                                 : std::to_string(names.size()) + " " + many + " (" + list + "); name one as " +
                                       os::PathName(package) + "/NAME"));
}

// A path below a GeoPackage file names a dataset inside it, even one whose
// name ends in ".gpkg" itself.
bool BelowPackage(const std::string& folder) { return EndsWithNoCase(folder, ".gpkg") && os::FileExists(folder); }

DataSource FeatureSourceForPath(const std::string& path) {
  std::string abs = Absolute(path);
  std::string folder = os::PathFolder(abs);
  // Must come before the test on the path's own ending. With a file "/d/a.gpkg", the path
  // "/d/a.gpkg/b.gpkg" means dataset "b.gpkg" in it, whereas the next test would try to open
  // "b.gpkg" as a package.
  if (BelowPackage(folder)) return DataSource{folder, "GeoPackage", os::PathName(abs), std::nullopt};
  if (EndsWithNoCase(abs, ".gpkg"))
    return OnlyDatasetOf(abs, dataset_type::FeatureClass, "feature class", "feature classes");
  // Reached when the folder ends in ".gpkg" but is not an existing file. It is still described as
  // a GeoPackage, so a wrong path shows up when the source is opened and not as a missing
  // shapefile.
  if (EndsWithNoCase(folder, ".gpkg")) return DataSource{folder, "GeoPackage", os::PathName(abs), std::nullopt};
  if (EndsWithNoCase(folder, ".gdb")) return DataSource{folder, "FileGDB", os::PathName(abs), std::nullopt};
  if (EndsWithNoCase(folder, ".mdb")) return DataSource{folder, "PersonalGDB", os::PathName(abs), std::nullopt};
  // Whatever matches no database is taken as a shapefile, named without its extension:
  // "/d/roads.shp" gives folder "/d" and dataset "roads".
  return DataSource{folder, "Shapefile", StripExtension(os::PathName(abs)), std::nullopt};
}

DataSource TableSourceForPath(const std::string& path) {
  std::string abs = Absolute(path);
  std::string folder = os::PathFolder(abs);
  std::string name = os::PathName(abs);
  // The tests follow the order in FeatureSourceForPath for the same reasons; a change to one
  // usually belongs in the other.
  if (BelowPackage(folder)) return DataSource{folder, "GeoPackage", name, std::nullopt};
  if (EndsWithNoCase(abs, ".gpkg")) return OnlyDatasetOf(abs, dataset_type::Table, "table", "tables");
  if (EndsWithNoCase(folder, ".gpkg")) return DataSource{folder, "GeoPackage", name, std::nullopt};
  if (EndsWithNoCase(folder, ".gdb")) return DataSource{folder, "FileGDB", name, std::nullopt};
  if (EndsWithNoCase(folder, ".mdb")) return DataSource{folder, "PersonalGDB", name, std::nullopt};
  // Text tables keep their extension in the name, while other tables lose it below: "/d/t.csv"
  // gives "t.csv" of kind TextFile, "/d/t.dbf" gives "t" of kind Shapefile.
  if (EndsWithNoCase(name, ".csv") || EndsWithNoCase(name, ".txt")) return DataSource{folder, "TextFile", name, {}};
  return DataSource{folder, "Shapefile", StripExtension(name), std::nullopt};
}

// Judges the container by its ending alone and takes the layer name as given. Neither is looked up
// here, so a missing container or layer is not noticed until the source is opened.
DataSource SourceInContainer(const std::string& container, const std::string& name) {
  std::string abs = Absolute(container);
  while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
  if (EndsWithNoCase(abs, ".gpkg")) return DataSource{abs, "GeoPackage", name, std::nullopt};
  if (EndsWithNoCase(abs, ".gdb")) return DataSource{abs, "FileGDB", name, std::nullopt};
  throw Error(err::InvalidArgument, kDataSourceClass,
              "'" + container + "' is no GeoPackage (.gpkg) or file geodatabase (.gdb) to take a layer from");
}

}  // namespace host
