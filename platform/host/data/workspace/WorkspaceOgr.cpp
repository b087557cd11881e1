// Feature workspaces on OGR: folders of shapefiles/dBASE or text tables, file
// geodatabases and in-memory workspaces.

#include <cpl_minixml.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/host/data/DatasetRegistry.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/FeatureDataset.h"
#include "platform/host/data/feature/ShapefileRings.h"
#include "platform/host/data/workspace/WorkspaceKinds.h"
#include "platform/os/Files.h"

namespace host {

namespace {

// Marked noreturn because callers use the pointer they looked up straight after the call, as in
// `if (!entry) NotFound(...)` followed by `entry->name`.
[[noreturn]] void NotFound(const std::string& what, const std::string& name, const std::string& where) {
  throw Error(err::NotFound, "Workspace", what + " '" + name + "' not found in '" + where + "'");
}

[[noreturn]] void AlreadyThere(const std::string& name, const std::string& where) {
  throw Error(err::AlreadyExists, "Workspace", "Dataset '" + name + "' already exists in '" + where + "'");
}

// A name given with ".dbf"/".shp" (any case) is the bare name.
std::string BareName(const std::string& name) {
  // "Roads.SHP" becomes "Roads", while "roads.v2" is returned whole because its extension is
  // neither of the two. Without this a caller's "roads.shp" would turn into "roads.shp.shp" in
  // DatasetPath.
  std::string ext = ToLower(ExtensionOf(name));
  return ext == "dbf" || ext == "shp" ? StemOf(name) : name;
}

// The folder entry whose name matches `wanted` ASCII case-insensitively,
// preferring an exact match.
std::string FindEntry(const std::string& folder, const std::string& wanted) {
  // The exact test comes first because a case-sensitive disk can hold both "Roads.dbf" and
  // "roads.dbf", and the listing order would otherwise decide between them. The result has the
  // spelling found on disk, which later path joins and file names depend on.
  if (os::PathExists(JoinPath(folder, wanted))) return wanted;
  for (const auto& entry : os::ListEntries(folder))
    if (IEquals(entry, wanted)) return entry;
  // Empty means no match; OpenTable and OpenFeatureClass turn it into a not-found error.
  return "";
}

// Whether a new shapefile's (or dBASE table's) files reached the disk whole.
// The shapefile writer does not check its writes of the projection and the
// code page: a full disk leaves them empty while it reports success. (The
// table's header is written with its first row or as it closes.)
constexpr const char* kNotWhole = "its files did not reach the disk whole (no room left?)";

bool WrittenWhole(const std::string& folder, const std::string& stem, bool shapes, bool projection) {
  // A file that is missing or cannot be measured counts as -1, so one comparison rejects both it
  // and an empty file.
  const auto size = [&](const char* extension) -> int64_t {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(JoinPath(folder, stem + extension), ec);
    return ec ? -1 : static_cast<int64_t>(bytes);
  };
  // The creators pass ENCODING=UTF-8, for which the shapefile driver writes a .cpg file, so an
  // absent or empty one means that a write was lost.
  if (size(".cpg") <= 0) return false;
  // Both .shp and .shx start with a fixed header of 100 bytes, which is there even without any
  // shape. A new shapefile of 100 bytes each passes, one of 99 does not.
  if (shapes && (size(".shp") < 100 || size(".shx") < 100)) return false;
  // The projection is asked for only when the caller gave a spatial reference with content, since
  // otherwise no .prj is expected.
  return !projection || size(".prj") > 0;
}

void AddAttributes(OGRLayer* layer, const CreationPlan& plan, OgrFlavour flavour, Table& table) {
  (void)layer;
  (void)flavour;
  // The fields go in through the table object, in the order of the plan, and not directly to the
  // OGR layer.
  for (const auto& f : plan.attributes) table.AddField(f);
}

}  // namespace

// Maps the host's geometry type to the OGR type given to CreateLayer. Lines and polygons become
// multi-part types, as one shape may have several parts; a type outside the four cases throws
// before any layer is made.
int WkbTypeOf(const GeometryDef& def, bool shapefile) {
  OGRwkbGeometryType t = wkbUnknown;
  switch (def.GeometryType()) {
    case geometry_type::Point:
      t = wkbPoint;
      break;
    case geometry_type::Multipoint:
      t = wkbMultiPoint;
      break;
    case geometry_type::Polyline:
      t = wkbMultiLineString;
      break;
    case geometry_type::Polygon:
      // OGR describes a shapefile's polygon layer as wkbPolygon, even though its records may hold
      // several parts; the other stores get the multi-part type.
      t = shapefile ? wkbPolygon : wkbMultiPolygon;
      break;
    default:
      throw Error(err::InvalidArgument, "Workspace", "Unsupported geometry type " + std::to_string(def.GeometryType()));
  }
  // Z is added to the type chosen above: a shapefile polygon with Z goes from wkbPolygon to
  // wkbPolygon25D.
  if (def.HasZ()) t = OGR_GT_SetZ(t);
  return t;
}

// Sorts the requested fields before anything is written, so a bad name or a lacking geometry
// throws while the disk is still untouched. A null field list gives an empty plan for a table and
// an error for a feature class.
CreationPlan PlanCreation(OgrFlavour flavour, const std::shared_ptr<Fields>& fields, bool featureClass) {
  CreationPlan plan;
  // Holds the attribute fields accepted so far, so that each new name is checked against those
  // before it. The OID and geometry fields do not go in.
  Fields seen;
  for (int32_t i = 0; fields && i < fields->FieldCount(); ++i) {
    auto f = fields->Field(i);
    // Just the name is kept, because OGR makes the ID column itself. LayerWorkspace passes the
    // name on as the FID option, and the folder workspaces do not use it. With several OID fields
    // the last one counts.
    if (f->Type() == field_type::OID) {
      plan.oidName = f->Name();
      continue;
    }
    if (f->Type() == field_type::Geometry) {
      // A table has no shape, so a geometry field in its request is dropped without an error.
      if (!featureClass) continue;
      plan.shapeName = f->Name();
      plan.geometryDef = f->GeometryDef();
      continue;
    }
    CheckNewFieldName(flavour, seen, *f);
    seen.AddField(f);
    plan.attributes.push_back(f);
  }
  // After this check the feature class creators can dereference plan.geometryDef without testing
  // it. It also catches a geometry field that has no definition.
  if (featureClass && !plan.geometryDef)
    throw Error(err::InvalidArgument, "Workspace", "The field list holds no geometry field with a geometry definition");
  return plan;
}

// --- folders ----------------------------------------------------------------

std::vector<std::pair<std::string, int32_t>> FolderFeatureWorkspace::ListDatasets() {
  std::vector<std::pair<std::string, int32_t>> out;
  auto files = os::ListFiles(path_);
  if (IsText()) {
    // Text tables are listed with their extension, as OpenTable and DatasetPath use the name as
    // the file name. "a.csv" and "a.txt" therefore stay two tables.
    for (const auto& f : files) {
      std::string ext = ToLower(ExtensionOf(f));
      if (ext == "csv" || ext == "txt") out.emplace_back(f, dataset_type::Table);
    }
    return out;
  }
  for (const auto& f : files) {
    std::string ext = ToLower(ExtensionOf(f));
    if (ext == "shp") {
      out.emplace_back(StemOf(f), dataset_type::FeatureClass);
    } else if (ext == "dbf") {
      // A .dbf beside a .shp of the same stem is that shapefile's attribute table and is not
      // listed by itself. A folder with roads.shp, roads.dbf and owners.dbf gives the feature
      // class "roads" and the table "owners".
      bool hasShp = std::any_of(files.begin(), files.end(), [&](const std::string& g) {
        return IEquals(StemOf(g), StemOf(f)) && IEquals(ExtensionOf(g), "shp");
      });
      if (!hasShp) out.emplace_back(StemOf(f), dataset_type::Table);
    }
  }
  return out;
}

// Every type other than FeatureClass is opened as a table, so asking for a shapefile without
// giving that type yields its .dbf rows without shapes.
std::shared_ptr<Dataset> FolderFeatureWorkspace::OpenDataset(int32_t type, const std::string& name) {
  if (type == dataset_type::FeatureClass) return OpenFeatureClass(name);
  return OpenTable(name);
}

std::string FolderFeatureWorkspace::DatasetPath(const std::string& name, int32_t type) const {
  if (IsText()) return JoinPath(path_, name);
  // The path is built from the name as given and the disk is not consulted, so its letter case can
  // differ from the file's. The open methods take the spelling from FindEntry instead.
  return JoinPath(path_, BareName(name) + (type == dataset_type::FeatureClass ? ".shp" : ".dbf"));
}

std::string FolderFeatureWorkspace::DatasetCategory(int32_t type) const {
  if (IsText()) return "Text File";
  return type == dataset_type::FeatureClass ? "Shapefile" : "dBASE Table";
}

std::shared_ptr<Table> FolderFeatureWorkspace::OpenTable(const std::string& name) {
  std::string file;
  if (IsText()) {
    file = FindEntry(path_, name);
  } else {
    file = FindEntry(path_, BareName(name) + ".dbf");
  }
  // FindEntry matches names without regard to what they stand for, so a directory called
  // "sites.csv" has to be turned down here.
  if (file.empty() || os::IsDirectory(JoinPath(path_, file))) NotFound("Table", name, path_);
  std::string path = JoinPath(path_, file);
  CplCapture capture;
  OgrSource source;
  if (IsText()) {
    // Without this option the CSV driver gives every column as text; with it, column types are
    // inferred from the values.
    const char* options[] = {"AUTODETECT_TYPE=YES", nullptr};
    const char* drivers[] = {"CSV", nullptr};
    source = OpenOgrSource(path, true, options, drivers);
    // Update mode is tried first so that the table can be edited; a file that cannot be opened
    // that way is still opened for reading.
    if (!source) source = OpenOgrSource(path, false, options, drivers);
  } else {
    // The dBASE file alone, even beside a shapefile.
    const char* drivers[] = {"ESRI Shapefile", nullptr};
    source = OpenOgrSource(path, true, nullptr, drivers);
    if (!source) source = OpenOgrSource(path, false, nullptr, drivers);
  }
  if (!source || source->GetLayerCount() < 1)
    ThrowError(err::CannotOpen, "Workspace", "Cannot open '" + path + "' as a table", &capture);
  OGRLayer* layer = source->GetLayer(0);
  // The name has to match what ListDatasets reports: "sites.csv" for text, the stem "owners" for
  // owners.dbf.
  std::string tableName = IsText() ? file : StemOf(file);
  // OGR's data source owns its layers, and a layer pointer is valid only while the source lives,
  // so the table is given both.
  return std::make_shared<OgrTable>(shared_from_this(), tableName, path, source, layer,
                                    IsText() ? OgrFlavour::Text : OgrFlavour::DBase, "OID");
}

std::shared_ptr<FeatureClass> FolderFeatureWorkspace::OpenFeatureClass(const std::string& name) {
  // A text folder has no feature classes, so the empty file name leads to the not-found error
  // below.
  std::string file = IsText() ? "" : FindEntry(path_, BareName(name) + ".shp");
  if (file.empty()) NotFound("Feature class", name, path_);
  std::string path = JoinPath(path_, file);
  CplCapture capture;
  const char* drivers[] = {"ESRI Shapefile", nullptr};
  OgrSource source = OpenOgrSource(path, true, nullptr, drivers);
  if (!source) source = OpenOgrSource(path, false, nullptr, drivers);
  if (!source || source->GetLayerCount() < 1)
    ThrowError(err::CannotOpen, "Workspace", "Cannot open '" + path + "' as a shapefile", &capture);
  return std::make_shared<OgrFeatureClass>(shared_from_this(), StemOf(file), path, source, source->GetLayer(0),
                                           OgrFlavour::DBase, "FID");
}

std::shared_ptr<Table> FolderFeatureWorkspace::CreateTable(const std::string& name,
                                                           const std::shared_ptr<Fields>& fields,
                                                           const std::shared_ptr<Object>&,
                                                           const std::shared_ptr<Object>&, const std::string&) {
  EnsureGdal();
  std::string file = IsText() ? name : BareName(name) + ".dbf";
  // A text name without a known extension gets one: "sites" becomes "sites.csv" and "sites.v2"
  // becomes "sites.v2.csv", while "sites.txt" is kept.
  if (IsText() && ToLower(ExtensionOf(file)) != "csv" && ToLower(ExtensionOf(file)) != "txt") file += ".csv";
  std::string path = JoinPath(path_, file);
  if (!os::IsDirectory(path_)) throw Error(err::CannotOpen, "Workspace", "Cannot open '" + path_ + "' as a folder");
  if (os::PathExists(path) || DatasetExists(dataset_type::Any, IsText() ? file : BareName(name)))
    AlreadyThere(name, path_);
  auto plan = PlanCreation(IsText() ? OgrFlavour::Text : OgrFlavour::DBase, fields, false);
  CplCapture capture;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(IsText() ? "CSV" : "ESRI Shapefile");
  // What a creation that fails half-way (a full disk) has written goes again.
  const auto removeMade = [&] {
    // For a table, FileSet gives the .dbf and the .cpg written with it. Nothing had this name
    // before, as the check above has refused existing datasets.
    for (const auto& f : FileSet(StemOf(file), dataset_type::Table))
      if (os::PathExists(f)) os::DeleteFile(f);
    // FileSet does not list .csv or .txt files, so a text table's own file is removed by its path.
    if (IsText() && os::PathExists(path)) os::DeleteFile(path);
  };
  OgrSource source = AdoptOgrSource(driver ? driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
  if (!source) {
    removeMade();
    ThrowError(err::WriteFailed, "Workspace", "Cannot create table '" + path + "'", &capture);
  }
  // ENCODING=UTF-8 sets the encoding of the table's text and brings the .cpg file that
  // WrittenWhole looks for.
  const char* options[] = {"ENCODING=UTF-8", nullptr};
  const char* csvOptions[] = {"LINEFORMAT=CRLF", nullptr};
  OGRLayer* layer =
      source->CreateLayer(StemOf(file).c_str(), nullptr, wkbNone, const_cast<char**>(IsText() ? csvOptions : options));
  if (!layer) {
    // Closing the source can still write to its files, so it is closed before they are removed;
    // the other way round, a file could come back after the clean-up.
    source.reset();
    removeMade();
    ThrowError(err::WriteFailed, "Workspace", "Cannot create table '" + path + "'", &capture);
  }
  auto table = std::make_shared<OgrTable>(shared_from_this(), IsText() ? file : StemOf(file), path, source, layer,
                                          IsText() ? OgrFlavour::Text : OgrFlavour::DBase, "OID");
  try {
    AddAttributes(layer, plan, OgrFlavour::DBase, *table);
    // Both tests are needed: the return code covers the sync itself, and the capture covers errors
    // GDAL raised earlier, such as while the fields were added.
    if (table->Store().Layer()->SyncToDisk() != OGRERR_NONE || capture.HadFailure())
      ThrowError(err::WriteFailed, "Workspace", "Cannot create table '" + path + "'", &capture);
    // With both flags false just the .cpg is checked, since the .dbf header may not be written
    // until the table closes. Text tables have no such side file and skip the test.
    if (!IsText() && !WrittenWhole(path_, StemOf(file), false, false))
      throw Error(err::WriteFailed, "Workspace", "Cannot create table '" + path + "': " + kNotWhole);
  } catch (...) {
    // The table was given the source too, so both references are dropped before the files go; one
    // that stayed would keep the source open during the removal.
    table.reset();
    source.reset();
    removeMade();
    throw;
  }
  return table;
}

std::shared_ptr<FeatureClass> FolderFeatureWorkspace::CreateFeatureClass(const std::string& name,
                                                                         const std::shared_ptr<Fields>& fields,
                                                                         const std::shared_ptr<Object>&,
                                                                         const std::shared_ptr<Object>&, int32_t,
                                                                         const std::string&, const std::string&) {
  EnsureGdal();
  if (IsText()) throw Error(err::ReadOnly, "Workspace", "'" + path_ + "' is read-only");
  std::string stem = BareName(name);
  std::string path = JoinPath(path_, stem + ".shp");
  if (!os::IsDirectory(path_)) throw Error(err::CannotOpen, "Workspace", "Cannot open '" + path_ + "' as a folder");
  // The .dbf is tested as well because a shapefile writes its attributes to a file of that name,
  // and a dBASE table already there would be lost.
  if (DatasetExists(dataset_type::Any, stem) || os::PathExists(path) || os::PathExists(JoinPath(path_, stem + ".dbf")))
    AlreadyThere(name, path_);
  auto plan = PlanCreation(OgrFlavour::DBase, fields, true);
  CplCapture capture;
  const HostOrientsShapefileRings orientedHere;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
  // What a creation that fails half-way (a full disk) has written goes again.
  const auto removeMade = [&] {
    for (const auto& f : FileSet(stem, dataset_type::FeatureClass))
      if (os::PathExists(f)) os::DeleteFile(f);
  };
  OgrSource source = AdoptOgrSource(driver ? driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
  if (!source) {
    removeMade();
    ThrowError(err::WriteFailed, "Workspace", "Cannot create shapefile '" + path + "'", &capture);
  }
  // PlanCreation has already thrown if there is no geometry definition. The spatial reference may
  // be null, and then the layer is created without one and no .prj is demanded below.
  auto sr = plan.geometryDef->SpatialReference();
  const char* options[] = {"ENCODING=UTF-8", nullptr};
  // OGR's signatures take non-const pointers, hence the casts. The true argument selects the
  // shapefile form of the polygon type.
  OGRLayer* layer = source->CreateLayer(stem.c_str(), sr ? const_cast<OGRSpatialReference*>(&sr->Ogr()) : nullptr,
                                        static_cast<OGRwkbGeometryType>(WkbTypeOf(*plan.geometryDef, true)),
                                        const_cast<char**>(options));
  if (!layer) {
    source.reset();
    removeMade();
    ThrowError(err::WriteFailed, "Workspace", "Cannot create shapefile '" + path + "'", &capture);
  }
  auto fc = std::make_shared<OgrFeatureClass>(shared_from_this(), stem, path, source, layer, OgrFlavour::DBase, "FID");
  try {
    AddAttributes(layer, plan, OgrFlavour::DBase, *fc);
    // A table whose header did not reach the disk would give every row's
    // values as Null.
    if (layer->SyncToDisk() != OGRERR_NONE || capture.HadFailure())
      ThrowError(err::WriteFailed, "Workspace", "Cannot create shapefile '" + path + "'", &capture);
    // A spatial reference object may be present yet empty; it is treated like none at all, or the
    // missing .prj would fail a good shapefile.
    if (!WrittenWhole(path_, stem, true, sr && !sr->Ogr().IsEmpty()))
      throw Error(err::WriteFailed, "Workspace", "Cannot create shapefile '" + path + "': " + kNotWhole);
  } catch (...) {
    // The same order as in CreateTable: the feature class and the source are released first, so
    // that the files are closed when removeMade deletes them.
    fc.reset();
    source.reset();
    removeMade();
    throw;
  }
  return fc;
}

// Lists the files on disk that make up one dataset, for deleting, renaming and clearing up a
// failed creation. Just files that exist are returned, so a shapefile without an index simply
// gives a shorter list.
std::vector<std::string> FolderFeatureWorkspace::FileSet(const std::string& stem, int32_t type) const {
  std::vector<std::string> out;
  std::vector<std::string> exts = type == dataset_type::FeatureClass
                                      ? std::vector<std::string>{"shp", "shx", "dbf", "prj", "cpg", "qix", "sbn", "sbx"}
                                      : std::vector<std::string>{"dbf", "cpg"};
  for (const auto& entry : os::ListFiles(path_)) {
    // The stem must match in case but the extension need not: for "roads", "roads.SHP" belongs to
    // the set and "Roads.shp" does not. Callers therefore need the stem as it stands on disk,
    // which is the name the open methods give their datasets.
    if (StemOf(entry) != stem) continue;
    std::string ext = ToLower(ExtensionOf(entry));
    if (std::find(exts.begin(), exts.end(), ext) != exts.end()) out.push_back(JoinPath(path_, entry));
  }
  return out;
}

void FolderFeatureWorkspace::DeleteDataset(Dataset& dataset) {
  // CommitPath runs before any file is touched, while the dataset is still whole under this path.
  DatasetRegistry::Instance().CommitPath(dataset.FullPath());
  if (IsText()) {
    os::DeleteFile(dataset.FullPath());
    return;
  }
  for (const auto& f : FileSet(dataset.Name(), dataset.Type())) os::DeleteFile(f);
}

void FolderFeatureWorkspace::RenameDataset(Dataset& dataset, const std::string& newName) {
  DatasetRegistry::Instance().CommitPath(dataset.FullPath());
  if (IsText()) {
    // No extension is added for a text table, so newName has to bring its own.
    os::Rename(dataset.FullPath(), JoinPath(path_, newName));
    return;
  }
  // A new name given as "lakes.shp" is cut to "lakes", because each file gets its own extension
  // back in the loop.
  std::string stem = BareName(newName);
  // The list is complete before the first rename, so files already renamed are not met again.
  // Extensions keep their case: roads.SHP becomes lakes.SHP.
  for (const auto& f : FileSet(dataset.Name(), dataset.Type()))
    os::Rename(f, JoinPath(path_, stem + "." + ExtensionOf(f)));
}

// --- geodatabases and memory --------------------------------------------------

namespace {

// The item type of a feature dataset in a geodatabase's "GDB_Items" table.
constexpr const char* kFeatureDatasetItem = "{74737149-DCB5-4257-8904-B9724E32A530}";

// The spatial reference a feature dataset's item definition declares: its
// well-known ID when the EPSG tables know it, else its WKT. One that cannot
// be read leaves the dataset without one rather than the geodatabase closed.
std::shared_ptr<SpatialReference> SpatialReferenceOfItem(const char* definition) {
  if (!definition || !*definition) return nullptr;
  CPLXMLNode* xml = CPLParseXMLString(definition);
  if (!xml) return nullptr;
  std::shared_ptr<SpatialReference> sr;
  // The parser returns a chain of top-level nodes, in which an XML declaration or a comment can
  // stand before the root, so the chain is walked until one node yields a spatial reference.
  for (CPLXMLNode* node = xml; node && !sr; node = node->psNext) {
    if (node->eType != CXT_Element) continue;
    // The latest ID is preferred because the older one may not be an EPSG code: Web Mercator can
    // carry WKID 102100 and LatestWKID 3857, and the EPSG tables know just 3857.
    const char* wkid = CPLGetXMLValue(node, "SpatialReference.LatestWKID", nullptr);
    if (!wkid) wkid = CPLGetXMLValue(node, "SpatialReference.WKID", nullptr);
    const char* wkt = CPLGetXMLValue(node, "SpatialReference.WKT", nullptr);
    try {
      // atoi gives 0 for text that is no number, and such an ID is passed over in favour of the
      // WKT.
      if (wkid && std::atoi(wkid) > 0) sr = SpatialReferenceFromEpsg(std::atoi(wkid));
    } catch (const Error&) {
    }
    // A separate try block, so that an ID that cannot be resolved still leaves the WKT to be
    // tried.
    try {
      if (!sr && wkt) sr = SpatialReferenceFromWkt(wkt);
    } catch (const Error&) {
    }
  }
  // wkid and wkt point into the tree, so it is freed only after their last use. Catching Error
  // inside the loop makes sure that this line is reached after a failed lookup.
  CPLDestroyXMLNode(xml);
  return sr;
}

// The feature datasets of a geodatabase just opened, with their classes.
std::vector<LayerSource::FeatureDatasetEntry> ReadFeatureDatasets(GDALDataset& source) {
  std::vector<LayerSource::FeatureDatasetEntry> out;
  CplCapture quiet;
  // The names and classes come from GDAL's group view. A source without a root group gives an
  // empty list, and a group that cannot be opened leaves an entry without classes.
  if (auto root = source.GetRootGroup()) {
    for (const auto& name : root->GetGroupNames()) {
      LayerSource::FeatureDatasetEntry entry{name, nullptr, {}};
      if (auto group = root->OpenGroup(name)) entry.classes = group->GetVectorLayerNames();
      out.push_back(std::move(entry));
    }
  }
  // The group view is used for names and classes alone; the spatial references are taken from the
  // catalogue table. If that table or one of its fields is absent, the entries are returned
  // without them, and FeatureDatasetSpatialReference falls back on the first class.
  OGRLayer* items = source.GetLayerByName("GDB_Items");
  if (!items || out.empty()) return out;
  const OGRFeatureDefn* defn = items->GetLayerDefn();
  const int nameField = defn->GetFieldIndex("Name"), typeField = defn->GetFieldIndex("Type"),
            definitionField = defn->GetFieldIndex("Definition");
  if (nameField < 0 || typeField < 0 || definitionField < 0) return out;
  items->ResetReading();
  // GetNextFeature hands over ownership of each row, which the unique_ptr frees at the end of its
  // turn.
  while (std::unique_ptr<OGRFeature> item{items->GetNextFeature()}) {
    if (!EQUAL(item->GetFieldAsString(typeField), kFeatureDatasetItem)) continue;
    for (auto& entry : out)
      if (IEquals(entry.name, item->GetFieldAsString(nameField)))
        entry.sr = SpatialReferenceOfItem(item->GetFieldAsString(definitionField));
  }
  return out;
}

}  // namespace

namespace {

// Weak: a source lives while a workspace object (held by its open tables)
// uses it.
std::map<std::string, std::weak_ptr<LayerSource>>& LiveGeodatabases() {
  static std::map<std::string, std::weak_ptr<LayerSource>> live;
  return live;
}

OgrSource OpenGeodatabaseHandle(const std::string& path, std::string* failure = nullptr) {
  // The extension alone picks the driver: ".gpkg" in any case is opened as a GeoPackage, anything
  // else as a file geodatabase.
  const char* drivers[] = {IEndsWith(path, ".gpkg") ? "GPKG" : "OpenFileGDB", nullptr};
  std::string why;
  // Update mode is asked for only when the process may write to the path; otherwise the first
  // attempt is already read-only.
  OgrSource source = OpenOgrSource(path, access(path.c_str(), W_OK) == 0, nullptr, drivers, &why);
  // A package locked against reading is no less locked for a read-only
  // open: SQLite's wait for the lock is not made twice.
  if (!source && !SaysDatabaseLocked(why)) source = OpenOgrSource(path, false, nullptr, drivers, &why);
  // `failure` is written only when no source was opened; on success the caller's string stays as
  // it was.
  if (!source && failure) *failure = why;
  return source;
}

}  // namespace

bool SaysDatabaseLocked(const std::string& failure) {
  // SQLite words the two cases differently, and neither text contains the other, so both are
  // searched for.
  return failure.find("database is locked") != std::string::npos ||
         failure.find("database table is locked") != std::string::npos;
}

std::shared_ptr<LayerSource> OpenGeodatabaseSource(const std::string& path, std::string* failure) {
  auto& live = LiveGeodatabases();
  // The canonical path is the key, so two spellings of one path find the same source and do not
  // open a second handle on its files.
  const std::string key = CanonicalPath(path);
  DatasetRegistry::Instance().CommitPath(path);
  // Entries of other paths whose source has gone are swept out here, which keeps the map from
  // growing with each geodatabase ever opened.
  std::erase_if(live, [&](const auto& entry) { return entry.first != key && entry.second.expired(); });
  // The index operator adds an empty entry for a new path, and locking it gives null. If the open
  // below fails, that entry stays until a call for another path sweeps it out.
  if (auto shared = live[key].lock()) return shared;
  OgrSource source = OpenGeodatabaseHandle(path, failure);
  if (!source) return nullptr;
  // The feature datasets are read once here; from then on the create, delete and rename methods
  // keep the list in step by hand.
  auto shared = std::make_shared<LayerSource>(LayerSource{source, ReadFeatureDatasets(*source)});
  live[key] = shared;
  return shared;
}

std::shared_ptr<LayerSource> LiveGeodatabaseSource(const std::string& path) {
  auto& live = LiveGeodatabases();
  // find is used instead of the index operator so that asking adds no entry. An entry whose source
  // has gone gives null, just like an unknown path.
  const auto entry = live.find(CanonicalPath(path));
  return entry == live.end() ? nullptr : entry->second.lock();
}

void ReopenGeodatabaseSource(LayerSource& shared, const std::string& path) {
  // The members are replaced in place, so all workspace objects that share this LayerSource see
  // the new handle. It is opened before this reference to the old one is let go. Layer pointers
  // taken from the old source do not belong to the new one.
  shared.source = OpenGeodatabaseHandle(path);
  shared.featureDatasets =
      shared.source ? ReadFeatureDatasets(*shared.source) : std::vector<LayerSource::FeatureDatasetEntry>{};
}

bool LayerWorkspace::Exists() const {
  if (kind_ == WorkspaceKind::InMemory) return true;
  // A GeoPackage is one file and a file geodatabase is a directory, so the same path test would
  // not do for both.
  return kind_ == WorkspaceKind::GeoPackage ? os::PathExists(path_) && !os::IsDirectory(path_) : os::IsDirectory(path_);
}

// Names are compared without regard to case. The pointer belongs to the shared source and must not
// be kept beyond a deletion of the layer or a reopening. Source() throws if there is no open
// source.
OGRLayer* LayerWorkspace::FindLayer(const std::string& name) const {
  for (int i = 0; i < Source()->GetLayerCount(); ++i) {
    OGRLayer* layer = Source()->GetLayer(i);
    if (IEquals(layer->GetName(), name)) return layer;
  }
  return nullptr;
}

// The pointer leads into the shared vector: it holds until an entry is added or the list is read
// anew. Changes made through it are seen by every workspace object on the same source.
LayerSource::FeatureDatasetEntry* LayerWorkspace::FindFeatureDataset(const std::string& name) {
  for (auto& entry : shared_->featureDatasets)
    if (IEquals(entry.name, name)) return &entry;
  return nullptr;
}

std::vector<std::string> LayerWorkspace::FeatureDatasetNames() {
  std::vector<std::string> out;
  for (const auto& entry : shared_->featureDatasets) out.push_back(entry.name);
  return out;
}

std::vector<std::string> LayerWorkspace::ClassesOf(const std::string& featureDataset) {
  auto* entry = FindFeatureDataset(featureDataset);
  // Returns a copy, and an empty list for an unknown dataset, so callers can loop over it without
  // a check.
  return entry ? entry->classes : std::vector<std::string>{};
}

std::shared_ptr<SpatialReference> LayerWorkspace::FeatureDatasetSpatialReference(const std::string& featureDataset) {
  auto* entry = FindFeatureDataset(featureDataset);
  if (!entry) return nullptr;
  if (entry->sr) return entry->sr;
  // The first class is opened to ask for its spatial reference. An unknown dataset, or one with
  // neither a reference nor a class, gives null.
  return entry->classes.empty() ? nullptr : OpenFeatureClass(entry->classes.front())->SpatialReference();
}

std::vector<std::pair<std::string, int32_t>> LayerWorkspace::ListDatasets() {
  std::vector<std::pair<std::string, int32_t>> out;
  for (int i = 0; i < Source()->GetLayerCount(); ++i) {
    OGRLayer* layer = Source()->GetLayer(i);
    // The geometry type wkbNone is what marks a table throughout this class. Classes inside a
    // feature dataset are listed here too, next to the dataset's own name below.
    out.emplace_back(layer->GetName(),
                     layer->GetGeomType() == wkbNone ? dataset_type::Table : dataset_type::FeatureClass);
  }
  for (const auto& n : FeatureDatasetNames()) out.emplace_back(n, dataset_type::FeatureDataset);
  return out;
}

// Makes the host object for a layer: an OgrTable when it has no geometry, else an OgrFeatureClass.
// The callers' casts to Table or FeatureClass rely on this choice. Layer names are not looked up
// here, so the feature dataset must be passed in.
std::shared_ptr<Dataset> LayerWorkspace::Wrap(OGRLayer* layer, const std::string& featureDataset) {
  std::string name = layer->GetName();
  if (layer->GetGeomType() == wkbNone)
    return std::make_shared<OgrTable>(shared_from_this(), name, DatasetPath(name, 10), Source(), layer, Flavour(),
                                      DefaultOid());
  std::shared_ptr<FeatureDataset> fd;
  if (!featureDataset.empty())
    fd = std::make_shared<FeatureDataset>(shared_from_this(), featureDataset, dataset_type::FeatureDataset,
                                          DatasetPath(featureDataset, 4));
  return std::make_shared<OgrFeatureClass>(shared_from_this(), name, DatasetPath(name, 5), Source(), layer, Flavour(),
                                           DefaultOid(), fd);
}

std::shared_ptr<Dataset> LayerWorkspace::OpenDataset(int32_t type, const std::string& name) {
  if (type == dataset_type::FeatureDataset) return OpenFeatureDataset(name);
  if (type == dataset_type::FeatureClass) return OpenFeatureClass(name);
  if (type == dataset_type::Table) return OpenTable(name);
  // For the remaining types the name decides: a layer is preferred, then a feature dataset, whose
  // lookup throws when that fails too.
  OGRLayer* layer = FindLayer(name);
  if (!layer) return OpenFeatureDataset(name);
  // A feature class goes through OpenFeatureClass because that finds its feature dataset; wrapping
  // it here would leave that link out.
  return layer->GetGeomType() == wkbNone ? Wrap(layer) : OpenFeatureClass(name);
}

std::shared_ptr<Table> LayerWorkspace::OpenTable(const std::string& name) {
  OGRLayer* layer = FindLayer(BareName(name));
  if (!layer) NotFound("Table", name, path_);
  // A feature class opened as a table keeps its shape.
  if (layer->GetGeomType() != wkbNone) return OpenFeatureClass(name);
  return std::dynamic_pointer_cast<Table>(Wrap(layer));
}

std::shared_ptr<FeatureClass> LayerWorkspace::OpenFeatureClass(const std::string& name) {
  OGRLayer* layer = FindLayer(BareName(name));
  // A table asked for as a feature class is reported as not found, whereas OpenTable does accept a
  // feature class.
  if (!layer || layer->GetGeomType() == wkbNone) NotFound("Feature class", name, path_);
  // The feature dataset is taken from the shared lists of classes; the name stays empty for a
  // class outside any dataset, and Wrap then attaches none.
  std::string inDataset;
  for (const auto& entry : shared_->featureDatasets)
    for (const auto& c : entry.classes)
      if (IEquals(c, layer->GetName())) inDataset = entry.name;
  return std::dynamic_pointer_cast<FeatureClass>(Wrap(layer, inDataset));
}

std::shared_ptr<FeatureDataset> LayerWorkspace::OpenFeatureDataset(const std::string& name) {
  auto* entry = FindFeatureDataset(name);
  if (!entry) NotFound("Feature dataset", name, path_);
  // The stored spelling is used, not the caller's, so opening "ROADS" gives an object named
  // "Roads" if it was stored so.
  return std::make_shared<FeatureDataset>(shared_from_this(), entry->name, dataset_type::FeatureDataset,
                                          DatasetPath(entry->name, dataset_type::FeatureDataset));
}

// The type is ignored and a feature dataset is not part of its classes' paths: "roads" in
// "/data/city.gdb" is "/data/city.gdb/roads" whether or not it lies in a dataset.
std::string LayerWorkspace::DatasetPath(const std::string& name, int32_t) const { return JoinPath(path_, name); }

std::string LayerWorkspace::DatasetCategory(int32_t type) const {
  std::string prefix = kind_ == WorkspaceKind::InMemory     ? "In Memory"
                       : kind_ == WorkspaceKind::GeoPackage ? "GeoPackage"
                                                            : "File Geodatabase";
  switch (type) {
    case dataset_type::FeatureDataset:
      return prefix + " Feature Dataset";
    case dataset_type::FeatureClass:
      return prefix + " Feature Class";
    case dataset_type::Table:
      return prefix + " Table";
    default:
      return prefix;
  }
}

std::shared_ptr<Table> LayerWorkspace::CreateTable(const std::string& name, const std::shared_ptr<Fields>& fields,
                                                   const std::shared_ptr<Object>&, const std::shared_ptr<Object>&,
                                                   const std::string&) {
  // Layers and listed datasets share one set of names, so a table cannot take the name of an
  // existing feature class either.
  if (FindLayer(name) || DatasetExists(dataset_type::Any, name)) AlreadyThere(name, path_);
  auto plan = PlanCreation(Flavour(), fields, false);
  std::vector<std::string> opts;
  // The requested ID field becomes the layer's ID column: a field named "ID" gives the option
  // "FID=ID". In-memory layers are created without options.
  if (kind_ != WorkspaceKind::InMemory && !plan.oidName.empty()) opts.push_back("FID=" + plan.oidName);
  std::vector<char*> options;
  // The pointers lead into the strings of opts, so opts must be complete by now and outlive
  // CreateLayer. OGR reads the list up to the closing null.
  for (auto& o : opts) options.push_back(o.data());
  options.push_back(nullptr);
  CplCapture capture;
  OGRLayer* layer = Source()->CreateLayer(name.c_str(), nullptr, wkbNone, options.data());
  if (!layer)
    ThrowError(err::WriteFailed, "Workspace", "Cannot create table '" + name + "' in '" + path_ + "'", &capture);
  auto table = std::dynamic_pointer_cast<Table>(Wrap(layer));
  for (const auto& f : plan.attributes) table->AddField(f);
  table->Flush();
  return table;
}

std::shared_ptr<FeatureClass> LayerWorkspace::CreateFeatureClassIn(const std::string& featureDataset,
                                                                   const std::string& name,
                                                                   const std::shared_ptr<Fields>& fields,
                                                                   const std::string&) {
  if (FindLayer(name) || DatasetExists(dataset_type::Any, name)) AlreadyThere(name, path_);
  LayerSource::FeatureDatasetEntry* entry = nullptr;
  if (!featureDataset.empty()) {
    // OGR would quietly make a new dataset of a name it does not know.
    entry = FindFeatureDataset(featureDataset);
    if (!entry) NotFound("Feature dataset", featureDataset, path_);
  }
  auto plan = PlanCreation(Flavour(), fields, true);
  auto sr = plan.geometryDef->SpatialReference();
  // A class requested without a spatial reference takes that of the feature dataset it goes into;
  // outside a dataset it stays without one.
  if (!sr && entry) sr = FeatureDatasetSpatialReference(entry->name);
  std::vector<std::string> opts;
  if (kind_ != WorkspaceKind::InMemory) {
    if (!plan.oidName.empty()) opts.push_back("FID=" + plan.oidName);
    if (!plan.shapeName.empty()) opts.push_back("GEOMETRY_NAME=" + plan.shapeName);
    // The stored spelling is passed on, so that a name given in other case reaches OGR exactly as
    // the dataset is known.
    if (entry) opts.push_back("FEATURE_DATASET=" + entry->name);
  }
  std::vector<char*> options;
  for (auto& o : opts) options.push_back(o.data());
  options.push_back(nullptr);
  CplCapture capture;
  OGRLayer* layer =
      Source()->CreateLayer(name.c_str(), sr ? const_cast<OGRSpatialReference*>(&sr->Ogr()) : nullptr,
                            static_cast<OGRwkbGeometryType>(WkbTypeOf(*plan.geometryDef, false)), options.data());
  if (!layer)
    ThrowError(err::WriteFailed, "Workspace", "Cannot create feature class '" + name + "' in '" + path_ + "'",
               &capture);
  // The group view is not read again, so the class has to be entered by hand, or OpenFeatureClass
  // would show it outside its dataset. The name comes from the layer, as OGR may have adjusted the
  // one requested.
  if (entry) entry->classes.push_back(layer->GetName());
  auto fc = std::dynamic_pointer_cast<FeatureClass>(Wrap(layer, entry ? entry->name : ""));
  for (const auto& f : plan.attributes) fc->AddField(f);
  fc->Flush();
  return fc;
}

std::shared_ptr<FeatureClass> LayerWorkspace::CreateFeatureClass(
    const std::string& name, const std::shared_ptr<Fields>& fields, const std::shared_ptr<Object>&,
    const std::shared_ptr<Object>&, int32_t, const std::string& shapeFieldName, const std::string&) {
  // An empty dataset name makes a class that stands alone.
  return CreateFeatureClassIn("", name, fields, shapeFieldName);
}

std::shared_ptr<FeatureDataset> LayerWorkspace::CreateFeatureDataset(const std::string& name,
                                                                     const std::shared_ptr<SpatialReference>& sr) {
  if (kind_ != WorkspaceKind::FileGeodatabase)
    throw Error(err::InvalidArgument, "Workspace", "Feature datasets exist only in file geodatabases");
  if (DatasetExists(dataset_type::Any, name)) AlreadyThere(name, path_);
  // OGR writes a feature dataset only with a first class in it: a
  // placeholder class makes it and is deleted again. It must reach the disk
  // before its deletion, or its catalogue entry outlives it.
  std::string placeholder;
  // The empty string forces the first turn, which gives "Placeholder_1"; if a layer has that name,
  // "Placeholder_2" is tried, and so on.
  for (int n = 1; placeholder.empty() || FindLayer(placeholder); ++n) placeholder = "Placeholder_" + std::to_string(n);
  const std::string option = "FEATURE_DATASET=" + name;
  const char* options[] = {option.c_str(), nullptr};
  CplCapture capture;
  OGRLayer* layer =
      Source()->CreateLayer(placeholder.c_str(), sr ? const_cast<OGRSpatialReference*>(&sr->Ogr()) : nullptr, wkbPoint,
                            const_cast<char**>(options));
  if (!layer || layer->SyncToDisk() != OGRERR_NONE)
    ThrowError(err::WriteFailed, "Workspace", "Cannot create feature dataset '" + name + "' in '" + path_ + "'",
               &capture);
  // DeleteLayer takes an index, so the layer is searched for by address. Going downwards keeps the
  // remaining indices valid after the deletion, and the freed pointer is only compared from then
  // on.
  for (int i = Source()->GetLayerCount() - 1; i >= 0; --i)
    if (Source()->GetLayer(i) == layer && Source()->DeleteLayer(i) != OGRERR_NONE)
      ThrowError(err::WriteFailed, "Workspace", "Cannot create feature dataset '" + name + "' in '" + path_ + "'",
                 &capture);
  // Entered by hand with an empty class list, because the group view is read only when the source
  // is opened. Adding it can move the vector, so pointers from FindFeatureDataset do not outlast
  // this line.
  shared_->featureDatasets.push_back({name, sr, {}});
  return std::make_shared<FeatureDataset>(shared_from_this(), name, dataset_type::FeatureDataset,
                                          DatasetPath(name, dataset_type::FeatureDataset));
}

// OGR cannot remove a feature dataset from a geodatabase.
bool LayerWorkspace::CanDeleteDataset(const Dataset& dataset) {
  return dataset.Type() != dataset_type::FeatureDataset && Workspace::CanDeleteDataset(dataset);
}

void LayerWorkspace::DeleteDataset(Dataset& dataset) {
  if (dataset.Type() == dataset_type::FeatureDataset)
    throw Error(err::ReadOnly, "Workspace", "Feature dataset '" + dataset.Name() + "' cannot be deleted");
  CplCapture capture;
  for (int i = 0; i < Source()->GetLayerCount(); ++i) {
    if (IEquals(Source()->GetLayer(i)->GetName(), dataset.Name())) {
      // The address is noted before DeleteLayer destroys the object, as ForgetOgrLayer needs it
      // afterwards.
      const OGRLayer* layer = Source()->GetLayer(i);
      if (Source()->DeleteLayer(i) != OGRERR_NONE)
        ThrowError(err::WriteFailed, "Workspace", "Cannot delete '" + dataset.Name() + "'", &capture);
      ForgetOgrLayer(layer);  // compares the address only: the layer is gone
      // A class left in these lists would later be opened for the dataset's extent or spatial
      // reference and fail as not found.
      for (auto& entry : shared_->featureDatasets)
        std::erase_if(entry.classes, [&](const std::string& c) { return IEquals(c, dataset.Name()); });
      // Leaves the loop at once, since the deletion has shifted the layer indices.
      return;
    }
  }
  NotFound("Dataset", dataset.Name(), path_);
}

void LayerWorkspace::RenameDataset(Dataset& dataset, const std::string& newName) {
  CplCapture capture;
  // Feature datasets are not layers, so renaming one ends in the not-found error.
  OGRLayer* layer = FindLayer(dataset.Name());
  if (!layer) NotFound("Dataset", dataset.Name(), path_);
  if (layer->Rename(newName.c_str()) != OGRERR_NONE)
    ThrowError(err::WriteFailed, "Workspace", "Cannot rename '" + dataset.Name() + "'", &capture);
  // The class lists hold names, not layers, so they must follow the rename. The dataset object
  // must still give its old name here for the comparison to match.
  for (auto& entry : shared_->featureDatasets)
    for (auto& c : entry.classes)
      if (IEquals(c, dataset.Name())) c = newName;
}

// --- feature datasets ---------------------------------------------------------

host::Envelope FeatureDataset::Extent() const {
  host::Envelope out;
  auto ws = std::dynamic_pointer_cast<LayerWorkspace>(workspace_);
  if (!ws) return out;
  // Each class is opened anew for its extent. A dataset without classes, or one in another kind of
  // workspace, gives the envelope in its initial state.
  for (const auto& c : ws->ClassesOf(Name())) out.Union(ws->OpenFeatureClass(c)->Extent());
  return out;
}

std::shared_ptr<host::SpatialReference> FeatureDataset::SpatialReference() const {
  auto ws = std::dynamic_pointer_cast<LayerWorkspace>(workspace_);
  return ws ? ws->FeatureDatasetSpatialReference(Name()) : nullptr;
}

std::vector<std::string> FeatureDataset::ClassNames() const {
  auto ws = std::dynamic_pointer_cast<LayerWorkspace>(workspace_);
  return ws ? ws->ClassesOf(Name()) : std::vector<std::string>{};
}

std::shared_ptr<FeatureClass> FeatureDataset::CreateFeatureClass(
    const std::string& name, const std::shared_ptr<Fields>& fields, const std::shared_ptr<Object>&,
    const std::shared_ptr<Object>&, int32_t, const std::string& shapeFieldName, const std::string&) {
  auto ws = std::dynamic_pointer_cast<LayerWorkspace>(workspace_);
  // The reading methods answer with an empty result in another kind of workspace; a creation
  // cannot, so it throws.
  if (!ws) throw Error(err::ObjectNotSet, ClassName());
  // Passing this dataset's name puts the class inside it and lets it take over the dataset's
  // spatial reference when the request has none.
  return ws->CreateFeatureClassIn(Name(), name, fields, shapeFieldName);
}

}  // namespace host
