/*
 * Reads and writes table rows through an OGR layer, turning OGR fields and features into the
 * host's Field and Row objects and back. A scan first collects the sorted identifiers of the rows
 * a filter takes, then reads the rows by identifier, or in one further pass when the layer has no
 * random access. Inserts into simple dBASE files and shapefiles go to an appender that replaces
 * the open OGR handle; asking for the layer flushes the appender and opens the file again. One
 * list of live stores lets layer deletion, commits and file replacement reach the stores they
 * concern. Changes made through OGR set a dirty flag, which the commit clears as it syncs.
 */
#include "platform/host/data/workspace/OgrTable.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <regex>
#include <utility>

#include "platform/host/data/DatasetRegistry.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/feature/ShapefileAppender.h"
#include "platform/host/data/feature/ShapefileRings.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/DbaseAppender.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/workspace/EditCopies.h"
#include "platform/host/data/workspace/OgrAttributeFilter.h"
#include "platform/host/data/workspace/WorkspaceKinds.h"
#include "platform/os/Clock.h"
#include "platform/os/Files.h"
#include "platform/os/Locale.h"

namespace host {

// The deleter is part of the shared pointer, so whichever holder goes last closes the dataset.
// StartAppending relies on that when it takes a use count of 1 to mean nobody else has the file
// open through this handle.
OgrSource AdoptOgrSource(GDALDataset* dataset) {
  if (!dataset) return nullptr;
  return OgrSource(dataset, [](GDALDataset* d) {
    CplCapture quiet;
    GDALClose(d);
  });
}

namespace {
// A count rather than a flag, so that scopes can nest: two scopes take it through 1, 2, 1, 0, and
// opens stay read-only until the outer one ends.
int& ReadOnlyOpenScopes() {
  static int scopes = 0;
  return scopes;
}
}  // namespace

ReadOnlyOpens::ReadOnlyOpens() { ++ReadOnlyOpenScopes(); }
ReadOnlyOpens::~ReadOnlyOpens() { --ReadOnlyOpenScopes(); }
bool ReadOnlyOpens::Active() { return ReadOnlyOpenScopes() > 0; }

// Gives null instead of throwing when the source cannot be opened. `failure` is written only when
// GDAL itself refuses the open; the path checks before it leave the string as it was.
OgrSource OpenOgrSource(const std::string& path, bool update, const char* const* openOptions,
                        const char* const* drivers, std::string* failure) {
  EnsureGdal();
  // An active read-only scope overrides the caller, and that includes the reopening done by
  // StopAppending and ReopenOgrLayersAround, which also come through here.
  if (ReadOnlyOpens::Active()) update = false;
  // Has to come before the open, because a new handle reads the files as they stand on the disk.
  DatasetRegistry::Instance().CommitPath(path);
  // As for rasters: a FIFO or a device would block or never end the open.
  if (!os::IsRegularFile(path) && !os::IsDirectory(path)) return nullptr;
  // Nor the files OGR reads with it (a shapefile's .dbf and .shx): said to
  // the caller's capture, which names it in the open error.
  if (const std::string companion = os::NonFileCompanion(path); !companion.empty()) {
    CPLError(CE_Failure, CPLE_OpenFailed, "'%s', which is read with it, is %s, not a regular file", companion.c_str(),
             os::NonFileKind(companion).c_str());
    return nullptr;
  }
  // Declared after the companion check on purpose: the error raised there must reach the caller's
  // capture, while GDAL's own messages are held here and handed over through `failure`.
  CplCapture quiet;
  const HostOrientsShapefileRings orientedHere;
  unsigned flags = GDAL_OF_VECTOR | (update ? GDAL_OF_UPDATE : GDAL_OF_READONLY);
  OgrSource source = AdoptOgrSource(GDALDataset::Open(path.c_str(), flags, drivers, openOptions, nullptr));
  if (!source && failure) *failure = quiet.LastMessage();
  return source;
}

namespace {

// The mapping loses detail that other methods make up for: a 64-bit integer is an Integer here,
// and RowFromFeature picks the value's real type by its size. Dates, times and date-times all
// become Date, so IsoDate needs the OGR type as well. Types without a case, such as lists, are
// read as text.
int32_t HostTypeOf(const OGRFieldDefn& d) {
  switch (d.GetType()) {
    case OFTInteger:
      return d.GetSubType() == OFSTInt16 ? field_type::SmallInteger : field_type::Integer;
    case OFTInteger64:
      return field_type::Integer;
    case OFTReal:
      return d.GetSubType() == OFSTFloat32 ? field_type::Single : field_type::Double;
    case OFTString:
      return d.GetSubType() == OFSTUUID ? field_type::GUID : field_type::String;
    case OFTDate:
    case OFTTime:
    case OFTDateTime:
      return field_type::Date;
    case OFTBinary:
      return field_type::Blob;
    default:
      return field_type::String;
  }
}

// OGR's width goes to the length of a text field but to the precision of other fields. CheckValue
// depends on this split when it looks up how wide a dBASE column is.
std::shared_ptr<Field> FieldFromOgr(const OGRFieldDefn& d) {
  auto f = std::make_shared<Field>();
  f->SetName(d.GetNameRef());
  if (d.GetAlternativeNameRef() && *d.GetAlternativeNameRef()) f->SetAliasName(d.GetAlternativeNameRef());
  f->SetType(HostTypeOf(d));
  if (d.GetType() == OFTString) {
    f->SetLength(d.GetWidth());
  } else {
    f->SetPrecision(d.GetWidth());
    f->SetScale(d.GetPrecision());
  }
  f->SetIsNullable(d.IsNullable() != 0);
  return f;
}

// Z and M are stripped first, then curved types are folded into their straight counterparts. A
// CompoundCurve with Z, for example, becomes CompoundCurve, then LineString, and ends as Polyline.
// Unknown types and mixed collections end as Null.
int32_t ShapeTypeOfOgr(OGRwkbGeometryType t) {
  auto flat = wkbFlatten(t);
  if (OGR_GT_IsCurve(flat) && !OGR_GT_IsSubClassOf(flat, wkbLineString)) flat = wkbLineString;
  if (OGR_GT_IsSurface(flat) && flat != wkbPolygon) flat = wkbPolygon;
  switch (flat) {
    case wkbPoint:
      return geometry_type::Point;
    case wkbMultiPoint:
      return geometry_type::Multipoint;
    case wkbLineString:
    case wkbMultiLineString:
    case wkbMultiCurve:
      return geometry_type::Polyline;
    case wkbPolygon:
    case wkbMultiPolygon:
    case wkbMultiSurface:
      return geometry_type::Polygon;
    default:
      return geometry_type::Null;
  }
}

// Gives an empty text when OGR cannot read the field as a date. Fractions of a second are cut, not
// rounded, and the time zone is left out: 5 March 2024 at 07:08:09.9 becomes
// "2024-03-05T07:08:09".
std::string IsoDate(const OGRFeature& f, int i, OGRFieldType type) {
  int y, mo, d, h, mi, tz;
  float s;
  if (!const_cast<OGRFeature&>(f).GetFieldAsDateTime(i, &y, &mo, &d, &h, &mi, &s, &tz)) return "";
  char buffer[64];
  if (type == OFTDate)
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, mo, d);
  else if (type == OFTTime)
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, mi, static_cast<int>(s));
  else
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, static_cast<int>(s));
  return buffer;
}

// Rows of a layer scanned once: the FIDs, and the rows themselves when the
// layer has no random access.
class OgrStream : public RowStream {
 public:
  // Works in one of two ways, chosen by what it is given: with `rows` it serves them from memory,
  // and with identifiers alone it reads each row when its turn comes, so that a long scan holds no
  // more than the numbers.
  OgrStream(Table& table, OgrLayerStore& store, std::vector<int64_t> ids, std::vector<std::shared_ptr<Row>> rows)
      : table_(table), store_(store), ids_(std::move(ids)), rows_(std::move(rows)) {}
  std::shared_ptr<Row> Next() override {
    // An empty selection has neither rows nor identifiers; it takes this branch and ends at once,
    // since 0 >= 0.
    if (!rows_.empty() || ids_.empty()) {
      if (next_ >= rows_.size()) return nullptr;
      return rows_[next_++];
    }
    while (next_ < ids_.size()) {
      auto row = store_.ReadRow(table_, ids_[next_++]);
      if (row) return row;  // rows deleted since the scan are skipped
    }
    return nullptr;
  }

 private:
  // The table and the store are borrowed, so both must outlive the stream.
  Table& table_;
  OgrLayerStore& store_;
  std::vector<int64_t> ids_;
  std::vector<std::shared_ptr<Row>> rows_;
  // Indexes whichever of the two lists is in use.
  size_t next_ = 0;
};

}  // namespace

namespace {

// The live stores, so that deleting a layer can detach the ones on it (UI
// thread only, like every table object).
std::vector<OgrLayerStore*>& LiveStores() {
  // The pointers are not owned. The constructor adds a store and the destructor removes it, which
  // keeps the walks over this list clear of dead objects.
  static std::vector<OgrLayerStore*> stores;
  return stores;
}

}  // namespace

// The layer belongs to the data source and is valid only while that is open, so code that drops
// `source_` must clear `layer_` with it.
OgrLayerStore::OgrLayerStore(OgrSource source, OGRLayer* layer, OgrFlavour flavour, bool hasGeometry)
    : source_(std::move(source)), layer_(layer), flavour_(flavour), hasGeometry_(hasGeometry) {
  LiveStores().push_back(this);
}

OgrLayerStore::~OgrLayerStore() {
  // An exception leaving a destructor would end the program, so a failed last commit is swallowed
  // here. A caller who needs to hear of it has to call Commit before the store goes.
  try {
    Commit();
  } catch (...) {
  }
  std::erase(LiveStores(), this);
}

// The way to the layer for code that needs an open OGR handle. It can close an appender and open
// the file again, so a layer pointer kept from before an Insert may be dead: ask again instead of
// storing it.
OGRLayer* OgrLayerStore::Layer() const {
  if (Appending()) StopAppending();
  if (!layer_) throw Error(err::NotFound, "Table", "The dataset has been deleted");
  return layer_;
}

// Swaps the OGR handle for a direct appender. A refusal in the checks leaves the handle untouched;
// a refusal after the file was closed goes through StopAppending, which opens the layer again.
// Either way, false means that Insert can carry on through OGR.
bool OgrLayerStore::StartAppending() {
  // Only a plain dBASE file or shapefile that this store alone holds open:
  // a table all of whose fields are numbers with decimals, or polygons
  // whose fields are such numbers or integers.
  if (flavour_ != OgrFlavour::DBase || !layer_ || !source_ || source_.use_count() != 1) return false;
  // Taken while the source is still open, because its description is where the path comes from.
  const std::string path = SourcePath();
  // The size test comes first because size() - 4 would wrap round on a shorter path.
  if (path.size() < 4 || !IEquals(path.substr(path.size() - 4), hasGeometry_ ? ".shp" : ".dbf")) return false;
  if (hasGeometry_) {
    const OGRwkbGeometryType type = layer_->GetGeomType();
    if ((wkbFlatten(type) != wkbPolygon && wkbFlatten(type) != wkbMultiPolygon) || OGR_GT_HasZ(type) ||
        OGR_GT_HasM(type))
      return false;
  }
  OGRFeatureDefn* defn = layer_->GetLayerDefn();
  if (defn->GetFieldCount() == 0) return false;
  std::vector<AppendedNumber> numbers;
  // One unsuitable field refuses the whole table. A .dbf with only N(10,2) columns passes, one
  // that also has an integer column does not, while a polygon .shp may have both; a text column
  // refuses either.
  for (int i = 0; i < defn->GetFieldCount(); ++i) {
    const OGRFieldDefn* field = defn->GetFieldDefn(i);
    if (field->GetType() == OFTReal && field->GetPrecision() > 0)
      numbers.push_back(AppendedNumber::Real);
    else if (hasGeometry_ && field->GetType() == OFTInteger)
      numbers.push_back(AppendedNumber::Integer);
    else if (hasGeometry_ && field->GetType() == OFTInteger64)
      numbers.push_back(AppendedNumber::Integer64);
    else
      return false;
  }
  // Must run while `layer_` is set, since Commit skips the sync without a layer. If it throws, the
  // handle is still in place and nothing has been switched.
  Commit();
  layer_ = nullptr;
  // Closes the file before the appender opens it, so that two writers never hold its header at
  // once.
  source_.reset();
  // Set before the appender is opened: StopAppending opens the layer again only when it finds a
  // path here, and the failure branch below needs that.
  appendingPath_ = path;
  // Remembered so that StopAppending can tell whether the header reached the disk with its fields.
  appendingFields_ = numbers.size();
  if (hasGeometry_)
    shapeAppender_ = ShapefileAppender::Open(path);
  else
    appender_ = DbaseAppender::Open(path);
  // The appender has to agree with OGR on the number of fields. When neither opened, this is 0,
  // which cannot match because a table without fields was refused above.
  const size_t fields = appender_ ? appender_->FieldCount() : shapeAppender_ ? shapeAppender_->FieldCount() : 0;
  if (fields == numbers.size()) {
    appendedNumbers_ = std::move(numbers);
    return true;
  }
  // Dropped first, so that StopAppending finds nothing to flush and only opens the layer again.
  appender_.reset();
  shapeAppender_.reset();
  StopAppending();
  return false;
}

// Flushes the appended rows, then brings the OGR layer back. It is const because Layer() is, and
// reading methods must be able to trigger it. Calling it when nothing was being appended does
// nothing.
void OgrLayerStore::StopAppending() const {
  if (appender_) {
    // Moved out before the flush: if that throws, the member is already empty and the rows are not
    // flushed a second time. The local goes at the end of the block, before OGR opens the file.
    auto appender = std::move(appender_);
    appender->Flush();
  }
  if (shapeAppender_) {
    auto appender = std::move(shapeAppender_);
    appender->Flush();
  }
  if (appendingPath_.empty()) return;
  // Cleared before the open, so that a failed open is not tried again by the next call. The store
  // is then left without a layer.
  const std::string path = std::exchange(appendingPath_, std::string());
  const char* drivers[] = {"ESRI Shapefile", nullptr};
  CplCapture capture;
  source_ = OpenOgrSource(path, true, nullptr, drivers);
  if (!source_ || source_->GetLayerCount() < 1)
    ThrowError(err::CannotOpen, "Table", "Cannot open '" + path + "' again as a table", &capture);
  // The path names a single .shp or .dbf file, so its first layer is the table.
  layer_ = source_->GetLayer(0);
  // The writer stores a new table's header as it closes, without checking
  // that the write succeeded (a full disk): a table without it has no
  // fields, and every value written to it would be lost.
  if (static_cast<size_t>(layer_->GetLayerDefn()->GetFieldCount()) != appendingFields_)
    ThrowError(err::WriteFailed, "Table",
               "Cannot write the table of '" + path + "': its header is not on the disk whole", &capture);
}

// Matches by address, so it has to be given the pointer the stores hold. Afterwards Layer() throws
// NotFound for them, and Commit has nothing to sync.
void ForgetOgrLayer(const OGRLayer* layer) {
  for (OgrLayerStore* store : LiveStores())
    if (store->layer_ == layer) store->layer_ = nullptr;
}

// While rows are being appended there is no source to ask, so the path kept aside answers. Empty
// when the store has neither.
std::string OgrLayerStore::SourcePath() const {
  if (!appendingPath_.empty()) return appendingPath_;
  return source_ ? source_->GetDescription() : std::string();
}

// Writing methods call this ahead of their first change to the layer; AddField calls it once the
// new field has passed its checks, so a refused field does not get this far.
void OgrLayerStore::BeforeWrite(const Table& table) { EditCopies::BeforeWrite(table, SourcePath()); }

// True for the drivers that pass an attribute filter to SQLite as SQL. SelectIds then leaves the
// filter off the layer and tests each feature itself.
bool OgrLayerStore::EvaluatesFiltersInSql() const {
  const GDALDriver* driver = source_ ? source_->GetDriver() : nullptr;
  const char* name = driver ? driver->GetDescription() : "";
  return EQUAL(name, "GPKG") || EQUAL(name, "SQLite");
}

// A store with neither a source nor an appender is passed over, since it has no path to ask the
// predicate about.
void CommitOgrLayers(const std::function<bool(const std::string&)>& opensOn) {
  for (OgrLayerStore* store : LiveStores())
    if ((store->source_ || store->Appending()) && opensOn(store->SourcePath())) store->Commit();
}

// Closes the stores on the matching paths, lets the caller replace the files, then opens the same
// layers again by name. The stores and their Fields objects stay the same objects throughout, so
// tables that refer to them remain valid.
void ReopenOgrLayersAround(const std::function<bool(const std::string&)>& opensOn,
                           const std::function<void()>& replaceFiles) {
  // What is needed to open a store again, copied while its handle is still open: path, layer name
  // and access can no longer be asked for afterwards.
  struct Closed {
    OgrLayerStore* store;
    std::string path;
    std::string layerName;
    bool update;
  };
  std::vector<Closed> closed;
  // Rows being appended are written, and their layer opened, to be closed
  // with the others.
  for (OgrLayerStore* store : LiveStores())
    if (store->Appending() && opensOn(store->SourcePath())) store->StopAppending();
  for (OgrLayerStore* store : LiveStores()) {
    if (!store->source_ || !opensOn(store->SourcePath())) continue;
    // Some drivers do not record the access they were opened with: a layer
    // that takes writes was opened for update.
    const bool update = store->source_->GetAccess() == GA_Update ||
                        (store->layer_ && (store->layer_->TestCapability(OLCRandomWrite) ||
                                           store->layer_->TestCapability(OLCSequentialWrite)));
    closed.push_back({store, store->SourcePath(), store->layer_ ? store->layer_->GetName() : "", update});
  }
  // Every handle goes before the files change: a handle left open would
  // read stale headers or write them back over the restored files.
  for (auto& c : closed) {
    // The flag speaks of writes made through the handle that is going; left set, it would make a
    // later Commit sync the replaced files for them.
    c.store->dirty_ = false;
    c.store->layer_ = nullptr;
    // A source shared by several stores closes only with its last share, so this loop must finish
    // before any file is replaced.
    c.store->source_.reset();
  }
  // Held back until the layers are open again: stores must get their handles back even when the
  // replacement failed, and the caller hears of it at the end.
  std::exception_ptr failure;
  try {
    replaceFiles();
  } catch (...) {
    failure = std::current_exception();
  }
  for (auto& c : closed) {
    OgrLayerStore& store = *c.store;
    if (os::IsDirectory(c.path) || IEndsWith(c.path, ".gpkg")) {
      // Geodatabase and GeoPackage tables share the workspace's one data
      // source.
      auto shared = OpenGeodatabaseSource(c.path);
      if (shared) store.source_ = shared->source;
    } else if (store.flavour_ == OgrFlavour::Text) {
      // Without this option the CSV driver reads its columns as text, and the rebuilt fields would
      // differ in type.
      const char* options[] = {"AUTODETECT_TYPE=YES", nullptr};
      const char* drivers[] = {"CSV", nullptr};
      store.source_ = OpenOgrSource(c.path, c.update, options, drivers);
    } else {
      const char* drivers[] = {"ESRI Shapefile", nullptr};
      store.source_ = OpenOgrSource(c.path, c.update, nullptr, drivers);
    }
    // A source that does not open leaves this store without a layer, and its next use throws
    // NotFound; the other stores are still served.
    if (!store.source_) continue;
    // Looked up by name because the layer's position may have changed with the files. The loop
    // ends at the first match.
    for (int i = 0; i < store.source_->GetLayerCount() && !store.layer_; ++i) {
      OGRLayer* layer = store.source_->GetLayer(i);
      if (c.layerName == layer->GetName()) store.layer_ = layer;
    }
    if (!store.layer_ || !store.fields_) continue;
    // From the last to the first, so that each removal leaves the remaining indexes valid. The
    // same list is then refilled, so the table keeps its object.
    for (int32_t i = store.fields_->FieldCount() - 1; i >= 0; --i) store.fields_->RemoveField(i);
    store.BuildFields(*store.fields_, store.defaultOidName_);
  }
  if (failure) std::rethrow_exception(failure);
}

// Lays the fields out in a fixed order: identifier, then shape if there is one, then the layer's
// attributes in OGR's order. Attribute 0 is therefore at index 1 in a plain table and at index 2
// in a feature class, an offset DeleteField has to take off. A Row's values hold the attributes
// alone.
void OgrLayerStore::BuildFields(Fields& fields, const std::string& defaultOidName) {
  // Borrowed, and kept for ReopenOgrLayersAround to refill; the list must stay alive as long as
  // the store can be reopened.
  fields_ = &fields;
  defaultOidName_ = defaultOidName;
  auto oid = std::make_shared<Field>();
  // Formats that do not name their identifier column give an empty text, and the default name is
  // used.
  const char* fidColumn = Layer()->GetFIDColumn();
  oid->SetName(fidColumn && *fidColumn ? fidColumn : defaultOidName);
  oid->SetType(field_type::OID);
  oid->SetIsNullable(false);
  fields.AddField(oid);
  // Reopened files may carry a different reference: it is made again here.
  spatialReference_ = MakeSpatialReference(Layer()->GetSpatialRef());
  // The remembered match was against the old reference and says nothing about the new one.
  sameAsLayer_.reset();
  if (hasGeometry_) {
    auto shape = std::make_shared<Field>();
    shape->SetName(ShapeFieldName());
    shape->SetType(field_type::Geometry);
    auto def = std::make_shared<GeometryDef>();
    def->SetGeometryType(ShapeType());
    def->SetHasZ(OGR_GT_HasZ(Layer()->GetGeomType()));
    def->SetSpatialReference(SpatialReference());
    shape->SetGeometryDef(def);
    fields.AddField(shape);
  }
  auto* defn = Layer()->GetLayerDefn();
  for (int i = 0; i < defn->GetFieldCount(); ++i) fields.AddField(FieldFromOgr(*defn->GetFieldDefn(i)));
}

std::string OgrLayerStore::ShapeFieldName() const {
  const char* name = Layer()->GetGeometryColumn();
  return name && *name ? name : "Shape";
}

int32_t OgrLayerStore::ShapeType() const { return ShapeTypeOfOgr(Layer()->GetGeomType()); }

std::shared_ptr<SpatialReference> OgrLayerStore::SpatialReference() const {
  Layer();  // error 20001 once the layer is gone
  return spatialReference_;
}

// TRUE lets OGR scan the layer when it has no extent at hand. If none can be found, as in an empty
// layer, the envelope keeps its initial coordinates but still gets the layer's reference.
host::Envelope OgrLayerStore::Extent() const {
  OGREnvelope env;
  host::Envelope out;
  CplCapture quiet;
  if (Layer()->GetExtent(&env, TRUE) == OGRERR_NONE) out.PutCoords(env.MinX, env.MinY, env.MaxX, env.MaxY);
  out.AssignSpatialReference(SpatialReference());
  return out;
}

// Values are placed by attribute index and start as null, so a field that is unset or null in the
// feature needs no case of its own.
std::shared_ptr<Row> OgrLayerStore::RowFromFeature(Table& table, OGRFeature& f) {
  auto row = table.NewRow(f.GetFID());
  auto& values = row->Values();
  auto* defn = Layer()->GetLayerDefn();
  int n = defn->GetFieldCount();
  values.assign(n, Variant::Null());
  for (int i = 0; i < n; ++i) {
    if (!f.IsFieldSetAndNotNull(i)) continue;
    auto* fd = defn->GetFieldDefn(i);
    switch (HostTypeOf(*fd)) {
      case field_type::SmallInteger:
        values[i] = Variant(static_cast<int16_t>(f.GetFieldAsInteger(i)));
        break;
      case field_type::Integer: {
        // A 64-bit value outside the 32-bit range is given as a double: 3000000000 becomes
        // 3000000000.0. Beyond 2^53 neighbouring integers may share one double. FillFeature rounds
        // such a value back on the way to OGR.
        GIntBig v = f.GetFieldAsInteger64(i);
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
          values[i] = Variant(static_cast<int32_t>(v));
        else
          values[i] = Variant(static_cast<double>(v));
        break;
      }
      case field_type::Single:
      case field_type::Double:
        values[i] = Variant(f.GetFieldAsDouble(i));
        break;
      case field_type::Date:
        values[i] = Variant(IsoDate(f, i, fd->GetType()));
        break;
      case field_type::Blob: {
        int size = 0;
        GByte* bytes = f.GetFieldAsBinary(i, &size);
        // Built with its size, because a blob may hold zero bytes that would end a C string early.
        values[i] = Variant(std::string(reinterpret_cast<const char*>(bytes), size));
        break;
      }
      default:
        values[i] = Variant(std::string(f.GetFieldAsString(i)));
        break;
    }
  }
  if (hasGeometry_) {
    if (auto feature = std::dynamic_pointer_cast<Feature>(row)) {
      // The feature is the row's alone and goes after it: its shape is taken.
      feature->SetStoredShape(f.GetGeometryRef()
                                  ? GeometryFromOgr(std::unique_ptr<OGRGeometry>(f.StealGeometry()), SpatialReference())
                                  : nullptr);
    }
  }
  return row;
}

namespace {

// A where clause as a message quotes it: a long one by its start.
std::string ShownClause(const std::string& where) {
  constexpr size_t kShownBytes = 200;
  // A clause of up to 203 bytes is shown whole, since cutting it to 200 and adding three dots
  // would save nothing.
  if (where.size() <= kShownBytes + 3) return where;
  // Bytes of the form 10xxxxxx continue a UTF-8 character. If one takes bytes 199 to 201, byte 200
  // is such a byte, so the cut moves back to 199 and leaves the whole character out.
  size_t end = kShownBytes;
  while (end > 0 && (static_cast<unsigned char>(where[end]) & 0xC0) == 0x80) --end;  // not inside a character
  return where.substr(0, end) + "...";
}

}  // namespace

// Gives the identifiers of the selected rows in rising order; a null filter selects them all. The
// filters it puts on the shared layer must be off again when it leaves, or the next scan would
// silently miss rows.
std::vector<int64_t> OgrLayerStore::SelectIds(const QueryFilter* filter) {
  std::vector<int64_t> ids;
  CplCapture capture;
  std::string where = filter ? filter->WhereClause() : "";
  // "<OID field> = <integer>" is a direct lookup.
  if (!where.empty()) {
    const char* fid = Layer()->GetFIDColumn();
    // These names are taken for the identifier whatever the layer calls it, along with the layer's
    // own name for it.
    std::vector<std::string> names = {"FID", "OID", "OBJECTID"};
    if (fid && *fid) names.push_back(fid);
    std::smatch m;
    // Takes forms such as FID = 12, [OID]=12 and "OBJECTID" = -1. Anything longer, such as a
    // second condition, goes on to the full scan.
    static const std::regex direct(R"(^\s*[\["]?([A-Za-z_][A-Za-z0-9_]*)[\]"]?\s*=\s*(-?[0-9]+)\s*$)");
    // A spatial filter is kept out because the lookup would return the row without testing its
    // shape.
    if (std::regex_match(where, m, direct) && !dynamic_cast<const SpatialFilter*>(filter)) {
      bool isOid = false;
      for (const auto& n : names) isOid = isOid || IEquals(n, m[1].str());
      // A real attribute of the same name wins: the clause then compares that column's values and
      // has to be evaluated as usual.
      if (isOid && Layer()->GetLayerDefn()->GetFieldIndex(m[1].str().c_str()) < 0) {
        int64_t oid = std::stoll(m[2].str());
        // A missing row gives an empty selection, not an error.
        std::unique_ptr<OGRFeature> f(Layer()->GetFeature(oid));
        if (f) ids.push_back(oid);
        return ids;
      }
    }
  }
  // Every where clause is checked as OGR's own dialect takes it; the
  // drivers that would hand it to their database evaluate it here instead.
  std::unique_ptr<OgrAttributeFilter> evaluated;
  // Made once for the error messages; the clause that is evaluated is never shortened.
  const std::string shown = ShownClause(where);
  if (!where.empty()) {
    const std::string translated = TranslateWhereClause(where);
    evaluated = std::make_unique<OgrAttributeFilter>(*Layer(), translated, shown);
    if (!EvaluatesFiltersInSql()) {
      // For these drivers the compiled filter served as a check alone. Dropping it leaves the test
      // to the layer, so a feature is not evaluated twice.
      evaluated.reset();
      if (Layer()->SetAttributeFilter(translated.c_str()) != OGRERR_NONE) {
        Layer()->SetAttributeFilter(nullptr);
        ThrowError(err::InvalidArgument, "Table", "Invalid where clause '" + shown + "'", &capture);
      }
    }
  }
  std::unique_ptr<OGRGeometry> exact;
  if (auto* spatial = dynamic_cast<const SpatialFilter*>(filter)) {
    if (spatial->SpatialRel() != spatial_rel::Intersects) {
      // The attribute filter may already be on the layer, and `clear` does not exist yet at this
      // point.
      Layer()->SetAttributeFilter(nullptr);
      throw Error(err::InvalidArgument, "SpatialFilter",
                  "Unsupported spatial relation " + std::to_string(spatial->SpatialRel()));
    }
    if (spatial->Geometry()) {
      // Projecting changes a geometry in place, and this one belongs to the caller's filter.
      auto g = spatial->Geometry()->Clone();
      auto sr = SpatialReference();
      if (g->SpatialReference() && sr && !g->SpatialReference()->IsEqual(*sr)) g->Project(sr);
      exact = g->ToOgr();
      // A driver may compare bounding boxes alone, so this only narrows the scan; the loop below
      // tests the intersection itself. `exact` has to live until then.
      if (exact) Layer()->SetSpatialFilter(exact.get());
    }
  }
  // Without a filter only the identifiers are read: no shape is decoded
  // and no value parsed for a scan whose rows are read again by identifier.
  const bool idsAlone = where.empty() && !exact;
  if (idsAlone) {
    // OGR_GEOMETRY and OGR_STYLE are OGR's own names for the parts of a feature that are not
    // fields. The list must end in a null pointer.
    std::vector<const char*> ignored = {"OGR_GEOMETRY", "OGR_STYLE"};
    OGRFeatureDefn* defn = Layer()->GetLayerDefn();
    for (int i = 0; i < defn->GetFieldCount(); ++i) ignored.push_back(defn->GetFieldDefn(i)->GetNameRef());
    ignored.push_back(nullptr);
    Layer()->SetIgnoredFields(ignored.data());
  }
  // Used both at the normal end and at the time limit. The ignored fields have to be restored, or
  // the rows read next by identifier would come back without values or shapes.
  const auto clear = [&] {
    if (idsAlone) Layer()->SetIgnoredFields(nullptr);
    Layer()->SetAttributeFilter(nullptr);
    Layer()->SetSpatialFilter(nullptr);
    Layer()->ResetReading();
  };
  // Widened to 64 bits before the multiplication, so that a large number of seconds cannot
  // overflow. A limit of 3 seconds becomes 3000 milliseconds; 0 means no limit.
  const int64_t limit = filter ? int64_t{filter->TimeLimitSeconds()} * 1000 : 0;
  const int64_t start = limit > 0 ? os::TickCount() : 0;
  Layer()->ResetReading();
  while (OGRFeature* raw = Layer()->GetNextFeature()) {
    std::unique_ptr<OGRFeature> f(raw);
    // Checked between features, so time spent inside a single call to GetNextFeature is noticed
    // only when it returns.
    if (limit > 0 && os::TickCount() - start > limit) {
      clear();
      throw Error(err::InvalidArgument, "Table",
                  "The where clause '" + shown + "' was stopped after " + std::to_string(filter->TimeLimitSeconds()) +
                      " seconds, before it had gone through the layer");
    }
    // Set only for the drivers that would have evaluated the clause in SQL; for others the layer
    // has already left out the rows that fail.
    if (evaluated && !evaluated->Takes(*f)) continue;
    if (exact) {
      // A feature without a geometry cannot meet a spatial filter and is left out.
      OGRGeometry* g = f->GetGeometryRef();
      if (!g || !g->Intersects(exact.get())) continue;
    }
    ids.push_back(f->GetFID());
  }
  clear();
  // OpenStream steps through this list side by side with a scan and needs it in rising order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::unique_ptr<RowStream> OgrLayerStore::OpenStream(Table& table, const QueryFilter* filter) {
  auto ids = SelectIds(filter);
  std::vector<std::shared_ptr<Row>> rows;
  // Without random access OGR would look for each identifier by reading from the start of the
  // layer, so the time would grow with the square of the rows.
  if (!Layer()->TestCapability(OLCRandomRead) && !ids.empty()) {
    // Text layers read sequentially: keep the selected rows of one scan.
    Layer()->ResetReading();
    // Moves forward only, which relies on the scan giving its identifiers in rising order. With
    // ids 2 and 5, feature 1 is passed over, 2 is kept and k moves on to 5 when feature 3 comes.
    size_t k = 0;
    while (OGRFeature* raw = Layer()->GetNextFeature()) {
      std::unique_ptr<OGRFeature> f(raw);
      while (k < ids.size() && ids[k] < f->GetFID()) ++k;
      if (k < ids.size() && ids[k] == f->GetFID()) rows.push_back(RowFromFeature(table, *f));
    }
    Layer()->ResetReading();
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->OID() < b->OID(); });
  }
  return std::make_unique<OgrStream>(table, *this, std::move(ids), std::move(rows));
}

// A missing row gives null rather than an error, which OgrStream uses to skip rows deleted since
// the selection.
std::shared_ptr<Row> OgrLayerStore::ReadRow(Table& table, int64_t oid) {
  CplCapture quiet;
  std::unique_ptr<OGRFeature> f(Layer()->GetFeature(oid));
  if (!f) return nullptr;
  return RowFromFeature(table, *f);
}

// Carries a row's values to an OGR feature. `updating` says that `f` was read from the layer and
// already holds the stored geometry. Values missing at the end of the row are written as null.
void OgrLayerStore::FillFeature(const Table& table, Row& row, OGRFeature& f, bool updating) {
  auto* defn = Layer()->GetLayerDefn();
  auto& values = row.Values();
  for (int i = 0; i < defn->GetFieldCount(); ++i) {
    Variant v = i < static_cast<int>(values.size()) ? values[i] : Variant::Null();
    if (v.IsNull() || v.IsEmpty()) {
      f.SetFieldNull(i);
      continue;
    }
    auto* fd = defn->GetFieldDefn(i);
    switch (fd->GetType()) {
      case OFTInteger:
        f.SetField(i, v.ToInt32());
        break;
      case OFTInteger64:
        // A large value comes from RowFromFeature as a double, so it is rounded to the nearest
        // integer and not passed through 32 bits.
        f.SetField(i, static_cast<GIntBig>(std::llround(v.ToDouble())));
        break;
      case OFTReal:
        f.SetField(i, v.ToDouble());
        break;
      case OFTBinary: {
        std::string bytes = v.ToString();
        f.SetField(i, static_cast<int>(bytes.size()), reinterpret_cast<const void*>(bytes.data()));
        break;
      }
      default:
        // Dates take this way too: OGR parses the text into the field's own type.
        f.SetField(i, v.ToString().c_str());
        break;
    }
  }
  (void)table;
  if (hasGeometry_) {
    // A feature written back keeps the geometry `f` was read with until its
    // shape is replaced: a field edit never changes a geometry.
    if (auto* feature = dynamic_cast<Feature*>(&row); feature && !(updating && feature->ShapeAsStored())) {
      if (feature->RawShape() && !feature->RawShape()->IsEmpty()) {
        // A copy, because projecting, changing the type and turning the rings all alter the
        // geometry, and the row must keep its own.
        auto g = feature->RawShape()->Clone();
        auto sr = SpatialReference();
        if (g->SpatialReference() && sr && !g->SpatialReference()->IsEqual(*sr)) g->Project(sr);
        auto ogr = g->ToOgr();
        // A shapefile polygon layer stores one polygon as a polygon.
        if (ogr && wkbFlatten(Layer()->GetGeomType()) == wkbPolygon &&
            wkbFlatten(ogr->getGeometryType()) == wkbMultiPolygon &&
            static_cast<OGRMultiPolygon*>(ogr.get())->getNumGeometries() == 1)
          ogr.reset(OGRGeometryFactory::forceToPolygon(ogr.release()));
        // Multi-part layers get the multi-part form even for one part: a single polygon becomes a
        // collection of one. The old object is released to OGR's factory, which takes it over and
        // returns the one to keep.
        if (ogr && wkbFlatten(Layer()->GetGeomType()) == wkbMultiPolygon)
          ogr.reset(OGRGeometryFactory::forceToMultiPolygon(ogr.release()));
        if (ogr && wkbFlatten(Layer()->GetGeomType()) == wkbMultiLineString)
          ogr.reset(OGRGeometryFactory::forceToMultiLineString(ogr.release()));
        if (ogr && wkbFlatten(Layer()->GetGeomType()) == wkbMultiPoint)
          ogr.reset(OGRGeometryFactory::forceToMultiPoint(ogr.release()));
        // Comes after the changes of type, so that the rings turned are those of the geometry that
        // is written.
        if (ogr && source_ && source_->GetDriver() && EQUAL(source_->GetDriver()->GetDescription(), "ESRI Shapefile"))
          OrientRingsForShapefile(*ogr);
        if (ogr) {
          // The geometry's dimensions follow the layer's: a flat shape written to a layer with Z
          // gets zero heights.
          if (OGR_GT_HasZ(Layer()->GetGeomType())) ogr->set3D(TRUE);
          if (OGR_GT_HasM(Layer()->GetGeomType())) ogr->setMeasured(TRUE);
          // The feature takes ownership, hence the release.
          f.SetGeometryDirectly(ogr.release());
        }
      } else {
        // An empty or absent shape is written as no geometry, which on an update removes the
        // stored one.
        f.SetGeometryDirectly(nullptr);
      }
    }
  }
}

// Gives the row's own geometry, still owned by the row, when it can be written as it stands. Null
// sends the row through FillFeature, which can project and convert.
const OGRGeometry* OgrLayerStore::AppendableShape(const Row& row) {
  const auto* feature = dynamic_cast<const Feature*>(&row);
  const auto* shape = feature ? dynamic_cast<const OgrGeometry*>(feature->RawShape().get()) : nullptr;
  if (!shape || !shape->Ogr() || shape->IsEmpty()) return nullptr;
  // A shape in another reference is projected on its way to OGR.
  const auto& sr = shape->SpatialReference();
  // Reads the member directly: SpatialReference() calls Layer(), which would end the appending
  // this method serves. The last reference found equal is remembered by address, so a run of rows
  // sharing one reference object is compared in full once.
  if (sr && spatialReference_ && sr != sameAsLayer_) {
    if (!sr->IsEqual(*spatialReference_)) return nullptr;
    sameAsLayer_ = sr;
  }
  return shape->Ogr();
}

// Gives the new row's identifier, or nothing when the appender cannot take the row, and Insert
// then writes it through OGR. The conversions must match FillFeature's, or a value would depend on
// the way it took.
std::optional<int64_t> OgrLayerStore::AppendDirectly(Row& row) {
  // The values as FillFeature hands them to OGR.
  const auto& values = row.Values();
  std::vector<std::optional<double>> numbers(appendedNumbers_.size());
  for (size_t i = 0; i < numbers.size() && i < values.size(); ++i) {
    if (values[i].IsNull() || values[i].IsEmpty()) continue;
    switch (appendedNumbers_[i]) {
      case AppendedNumber::Real:
        numbers[i] = values[i].ToDouble();
        break;
      case AppendedNumber::Integer:
        numbers[i] = values[i].ToInt32();
        break;
      case AppendedNumber::Integer64:
        numbers[i] = static_cast<double>(std::llround(values[i].ToDouble()));
        break;
    }
  }
  if (appender_) {
    if (!appender_->Append(numbers)) return std::nullopt;
    // Records are numbered from 0, as OGR numbers them: the third record has identifier 2.
    return appender_->RecordCount() - 1;
  }
  const OGRGeometry* shape = AppendableShape(row);
  if (!shape || !shapeAppender_->Append(*shape, numbers)) return std::nullopt;
  return shapeAppender_->RecordCount() - 1;
}

// Tries the appender first and falls back to OGR. A run of inserts stays fast as long as nothing
// in between asks for the layer, since that flushes and reopens the file.
int64_t OgrLayerStore::Insert(Table& table, Row& row) {
  BeforeWrite(table);
  if (Appending() || StartAppending()) {
    // Leaves `dirty_` alone; Commit flushes the appenders without looking at it.
    if (const auto oid = AppendDirectly(row)) return *oid;
    // The rows appended so far must be in the file before OGR adds this one after them.
    StopAppending();
  }
  CplCapture capture;
  OGRFeature f(Layer()->GetLayerDefn());
  // Not an update: the new feature has no geometry yet, so the shape must be written even if the
  // row holds it as it was stored.
  FillFeature(table, row, f, false);
  // (The shapefile driver reports a record its table could not take, a
  // full disk, and still says the feature was created.)
  if (Layer()->CreateFeature(&f) != OGRERR_NONE || capture.HadDataLoss() || capture.HadFailure())
    ThrowError(err::WriteFailed, "Table", "Cannot write a row to '" + table.Name() + "'", &capture);
  dirty_ = true;
  return f.GetFID();
}

// Starts from the stored feature instead of an empty one, so that FillFeature can leave an
// unchanged geometry just as it is.
void OgrLayerStore::Update(Table& table, Row& row) {
  BeforeWrite(table);
  CplCapture capture;
  std::unique_ptr<OGRFeature> f(Layer()->GetFeature(row.OID()));
  if (!f)
    throw Error(err::NotFound, "Table", "Row '" + std::to_string(row.OID()) + "' not found in '" + table.Name() + "'");
  FillFeature(table, row, *f, true);
  if (Layer()->SetFeature(f.get()) != OGRERR_NONE || capture.HadDataLoss() || capture.HadFailure())
    ThrowError(err::WriteFailed, "Table",
               "Cannot write row " + std::to_string(row.OID()) + " of '" + table.Name() + "'", &capture);
  dirty_ = true;
}

void OgrLayerStore::Delete(Table& table, int64_t oid) {
  BeforeWrite(table);
  CplCapture capture;
  if (Layer()->DeleteFeature(oid) != OGRERR_NONE)
    ThrowError(err::WriteFailed, "Table", "Cannot delete row " + std::to_string(oid) + " of '" + table.Name() + "'",
               &capture);
  dirty_ = true;
}

// Without a condition the layer's own count is used, with TRUE asking for an exact one even if
// that takes a scan. Otherwise the rows are selected as for reading, so the count agrees with what
// a stream starts from.
int64_t OgrLayerStore::Count(Table&, const QueryFilter* filter) {
  if (!filter || (filter->WhereClause().empty() && !dynamic_cast<const SpatialFilter*>(filter)))
    return Layer()->GetFeatureCount(TRUE);
  return static_cast<int64_t>(SelectIds(filter).size());
}

void OgrLayerStore::Commit() {
  // Flushed before the dirty test, because rows appended directly never set the flag.
  if (appender_) appender_->Flush();
  if (shapeAppender_) shapeAppender_->Flush();
  if (!dirty_) return;
  // Cleared before the sync, so that a failed one is reported once and not tried again by the
  // destructor.
  dirty_ = false;
  if (!layer_) return;  // deleted: nothing left to commit
  CplCapture capture;
  if (Layer()->SyncToDisk() != OGRERR_NONE || capture.HadFailure())
    ThrowError(err::WriteFailed, "Table", "Cannot commit the writes", &capture);
  source_->FlushCache();
}

// Checks a field before anything is changed. Length is counted in bytes, and a dBASE name may have
// 10 of them; a name already present in the list is refused as well.
void CheckNewFieldName(OgrFlavour flavour, const Fields& existing, const Field& field) {
  const std::string& name = field.Name();
  std::string kind = flavour == OgrFlavour::DBase ? "dBASE field" : "field";
  if (name.empty() || (flavour == OgrFlavour::DBase && name.size() > 10) || existing.FindField(name) >= 0)
    throw Error(err::InvalidDatasetName, "Table", "'" + name + "' is not a valid " + kind + " name");
  int32_t t = field.Type();
  if (t == field_type::Raster || t == field_type::GlobalID || t == field_type::XML || t < 0 || t > 12)
    throw Error(err::InvalidArgument, "Table", "Field type " + std::to_string(t) + " is not supported");
  if (flavour == OgrFlavour::DBase && t == field_type::String && field.Length() > 254)
    throw Error(err::InvalidArgument, "Table", "Text field '" + name + "' is wider than 254 characters");
}

// Adds the field to the layer first and then to the table's list as the driver made it. The
// identifier and the shape are refused because BuildFields supplies them and they are not
// attributes.
void OgrLayerStore::AddField(Table& table, const std::shared_ptr<Field>& field) {
  int32_t t = field->Type();
  if (t == field_type::OID || t == field_type::Geometry)
    throw Error(err::InvalidArgument, "Table", "Cannot add field '" + field->Name() + "' of type " + std::to_string(t));
  CheckNewFieldName(flavour_, *table.Fields(), *field);
  BeforeWrite(table);
  // The starting type is text, so the cases for text and GUID set no more than a width or a
  // subtype.
  OGRFieldType type = OFTString;
  OGRFieldSubType sub = OFSTNone;
  int width = 0, precision = 0;
  switch (t) {
    case field_type::SmallInteger:
      type = OFTInteger, sub = OFSTInt16, width = field->Precision();
      break;
    case field_type::Integer:
      type = OFTInteger, width = field->Precision();
      break;
    case field_type::Single:
      type = OFTReal, sub = OFSTFloat32, width = field->Precision(), precision = field->Scale();
      break;
    case field_type::Double:
      type = OFTReal, width = field->Precision(), precision = field->Scale();
      break;
    case field_type::String:
      // A width of 0 means no limit to OGR, but a dBASE column has a fixed width, so text without
      // a length gets the widest one allowed.
      width = field->Length() > 0 ? field->Length() : (flavour_ == OgrFlavour::DBase ? 254 : 0);
      break;
    case field_type::Date:
      // A dBASE date column holds the day without a time.
      type = flavour_ == OgrFlavour::DBase ? OFTDate : OFTDateTime;
      break;
    case field_type::Blob:
      type = OFTBinary;
      break;
    case field_type::GUID:
      sub = OFSTUUID, width = flavour_ == OgrFlavour::DBase ? 38 : 0;
      break;
  }
  // The decimal point needs a place of its own: in a width of 5 this lets 4 decimals pass and
  // refuses 5. A width of 0 is left to the driver.
  if (flavour_ == OgrFlavour::DBase && (type == OFTInteger || type == OFTReal) && width > 0 && precision >= width)
    throw Error(err::InvalidArgument, "Table",
                "Field '" + field->Name() + "' has " + std::to_string(precision) + " decimals in a width of " +
                    std::to_string(width));
  OGRFieldDefn defn(field->Name().c_str(), type);
  defn.SetSubType(sub);
  if (flavour_ == OgrFlavour::DBase && sub == OFSTInt16) defn.SetSubType(OFSTNone);
  defn.SetWidth(width);
  defn.SetPrecision(precision);
  if (field->AliasName() != field->Name() && flavour_ == OgrFlavour::Geodatabase)
    defn.SetAlternativeName(field->AliasName().c_str());
  defn.SetNullable(field->IsNullable());
  CplCapture capture;
  // FALSE tells the driver not to settle for a similar field: it must make the one asked for or
  // fail.
  if (Layer()->CreateField(&defn, FALSE) != OGRERR_NONE || capture.HadDataLoss())
    ThrowError(err::WriteFailed, "Table", "Cannot add field '" + field->Name() + "' to '" + table.Name() + "'",
               &capture);
  auto* ldefn = Layer()->GetLayerDefn();
  // Read back because the driver may have changed the name or width. A new field goes last in the
  // layer, and adding it last to the table's list keeps the two in step.
  auto added = FieldFromOgr(*ldefn->GetFieldDefn(ldefn->GetFieldCount() - 1));
  // Keep what the caller asked for where the driver cannot record it.
  if (flavour_ == OgrFlavour::DBase || flavour_ == OgrFlavour::Text) {
    if (t == field_type::SmallInteger || t == field_type::Single || t == field_type::GUID) added->SetType(t);
    if (field->AliasName() != field->Name()) added->SetAliasName(field->AliasName());
  }
  table.Fields()->AddField(added);
  dirty_ = true;
}

void OgrLayerStore::DeleteField(Table& table, int32_t index) {
  BeforeWrite(table);
  // Takes off the fields that are not attributes: with an identifier and a shape in front, index 4
  // is attribute 2. A negative result means one of those two, and it is refused without asking the
  // layer.
  int32_t attribute = index - table.SyntheticFieldCount();
  CplCapture capture;
  if (attribute < 0 || Layer()->DeleteField(attribute) != OGRERR_NONE)
    ThrowError(err::WriteFailed, "Table", "Cannot delete field " + std::to_string(index) + " of '" + table.Name() + "'",
               &capture);
  // The table's own list follows the layer, so that later indexes agree.
  table.Fields()->RemoveField(index);
  dirty_ = true;
}

// Adds the limits of dBASE's fixed-width columns to the table's general check, so that a value
// that does not fit is refused before it is written. Other flavours stop after the general check.
Variant OgrLayerStore::CheckValue(const Table& table, int32_t index, const Variant& value) const {
  Variant v = table.Table::CheckValue(index, value);
  if (v.IsNull() || flavour_ != OgrFlavour::DBase) return v;
  auto field = table.Fields()->Field(index);
  int32_t t = field->Type();
  int width = field->Precision();
  // Throws on every call, so nothing after it in a branch is reached.
  auto tooWide = [&](const std::string& shown, const std::string& spec) {
    throw Error(err::WriteFailed, "Table", "Value " + shown + " does not fit field '" + field->Name() + "' " + spec);
  };
  if (t == field_type::String || t == field_type::GUID) {
    int length = field->Length();
    // Compares bytes, not characters, so accented letters in UTF-8 count for more than one.
    if (length > 0 && static_cast<int>(v.ToString().size()) > length)
      tooWide("'" + v.ToString() + "'", "C(" + std::to_string(length) + ")");
    return v;
  }
  if (width <= 0) return v;
  int decimals = field->Scale();
  if (t == field_type::SmallInteger || t == field_type::Integer || t == field_type::Single || t == field_type::Double) {
    double d = v.ToDouble();
    // A value below 10^k - 1 in size has at most k whole digits however it
    // rounds: it fits when k digits, the sign, the point and the decimals
    // do, and only values near the limit are formatted to tell.
    const bool whole = t == field_type::SmallInteger || t == field_type::Integer || decimals == 0;
    // For N(8,2), k is 8 - 1 - 3 = 4, so any value below 9999 in size passes at once: -9998.99
    // takes exactly 8 places. 99999.5 is over that limit but prints as "99999.50", also 8 places,
    // and passes by the formatting below.
    const int k = width - 1 - (whole ? 0 : decimals + 1);
    // 10^k exactly, without a call to pow for every value a table takes.
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // The bounds on k also keep the index inside the table. A NaN fails the comparison and goes on
    // to be formatted.
    if (k >= 1 && k <= 15 && std::fabs(d) < kPowersOfTen[k] - 1) return v;
    // The largest double has 309 whole digits, which fits; with very many decimals snprintf would
    // cut the text rather than overrun.
    char buffer[512];
    if (whole)
      std::snprintf(buffer, sizeof buffer, "%.0f", d);
    else
      std::snprintf(buffer, sizeof buffer, "%.*f", decimals, d);
    // The sign counts as a place: in N(5,0) 12345 fits, while -12345 takes 6 and is refused.
    if (static_cast<int>(std::string(buffer).size()) > width)
      tooWide(os::FormatGeneral(d), "N(" + std::to_string(width) + "," + std::to_string(decimals) + ")");
  }
  return v;
}

// --- tables and feature classes ---------------------------------------------

OgrTable::OgrTable(std::shared_ptr<host::Workspace> workspace, std::string name, std::string fullPath, OgrSource source,
                   OGRLayer* layer, OgrFlavour flavour, const std::string& defaultOidName)
    : OgrLayerBacked(std::move(workspace), std::move(name), dataset_type::Table, std::move(fullPath), std::move(source),
                     layer, flavour, false, defaultOidName) {}

OgrTable::~OgrTable() = default;

// The base class holds the store and is built first, so the shape field's name and the reference
// can be read from it here. Both are kept as copies and remain available after the layer is gone.
OgrFeatureClass::OgrFeatureClass(std::shared_ptr<host::Workspace> workspace, std::string name, std::string fullPath,
                                 OgrSource source, OGRLayer* layer, OgrFlavour flavour,
                                 const std::string& defaultOidName,
                                 std::shared_ptr<host::FeatureDataset> featureDataset)
    : OgrLayerBacked(std::move(workspace), std::move(name), dataset_type::FeatureClass, std::move(fullPath),
                     std::move(source), layer, flavour, true, defaultOidName),
      shapeFieldName_(store_.ShapeFieldName()),
      sr_(store_.SpatialReference()),
      featureDataset_(std::move(featureDataset)) {}

OgrFeatureClass::~OgrFeatureClass() = default;

}  // namespace host
