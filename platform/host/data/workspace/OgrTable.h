#pragma once
// Tables and feature classes on OGR layers (dBASE, shapefile, CSV, file
// geodatabase, memory). The layer's data source is shared by the objects that
// read it; writes are synced to disk on Flush and when the object goes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/data/feature/FeatureClass.h"
#include "platform/host/data/table/Cursor.h"

class GDALDataset;
class OGRLayer;
class OGRFeature;
class OGRGeometry;

namespace host {

class DbaseAppender;
class ShapefileAppender;
using OgrSource = std::shared_ptr<GDALDataset>;
// Opens a vector data source (null when OGR cannot open it, and then OGR's
// last message in `failure` when given); read-only, whatever `update` asks,
// while a ReadOnlyOpens lives.
OgrSource OpenOgrSource(const std::string& path, bool update, const char* const* openOptions = nullptr,
                        const char* const* drivers = nullptr, std::string* failure = nullptr);

// While one lives, vector data are opened read-only (UI thread only): for
// the work that only reads, so that nothing it is handed can write.
class ReadOnlyOpens {
 public:
  ReadOnlyOpens();
  ~ReadOnlyOpens();
  ReadOnlyOpens(const ReadOnlyOpens&) = delete;
  ReadOnlyOpens& operator=(const ReadOnlyOpens&) = delete;
  static bool Active();
};
OgrSource AdoptOgrSource(GDALDataset* dataset);

// How a layer's fields were made: dBASE and shapefile layers have strict
// widths and 10-byte names.
enum class OgrFlavour { DBase, Text, Geodatabase, Memory };

// The layer access shared by OgrTable and OgrFeatureClass.
class OgrLayerStore {
 public:
  OgrLayerStore(OgrSource source, OGRLayer* layer, OgrFlavour flavour, bool hasGeometry);
  ~OgrLayerStore();
  OgrLayerStore(const OgrLayerStore&) = delete;
  OgrLayerStore& operator=(const OgrLayerStore&) = delete;

  // Fills the table's field list from the layer; the list is rebuilt when
  // the layer is opened again on restored files.
  void BuildFields(Fields& fields, const std::string& defaultOidName);
  std::unique_ptr<RowStream> OpenStream(Table& table, const QueryFilter* filter);
  std::shared_ptr<Row> ReadRow(Table& table, int64_t oid);
  int64_t Insert(Table& table, Row& row);
  void Update(Table& table, Row& row);
  void Delete(Table& table, int64_t oid);
  int64_t Count(Table& table, const QueryFilter* filter);
  void Commit();
  void AddField(Table& table, const std::shared_ptr<Field>& field);
  void DeleteField(Table& table, int32_t index);
  Variant CheckValue(const Table& table, int32_t index, const Variant& value) const;

  // The layer; error 20001 once it has been deleted. A table whose rows
  // were being appended directly has them written and its layer opened
  // again first.
  OGRLayer* Layer() const;
  const OgrSource& Source() const { return source_; }
  OgrFlavour Flavour() const { return flavour_; }
  bool HasGeometry() const { return hasGeometry_; }
  std::string ShapeFieldName() const;
  int32_t ShapeType() const;
  // The layer's spatial reference, made once when the fields are built and
  // shared by the field's geometry definition, the extent and every shape a
  // row read gives (null when the layer has none).
  std::shared_ptr<host::SpatialReference> SpatialReference() const;
  host::Envelope Extent() const;
  std::vector<int64_t> SelectIds(const QueryFilter* filter);
  // The row of `feature`, which gives up its shape to it.
  std::shared_ptr<Row> RowFromFeature(Table& table, OGRFeature& feature);

 private:
  friend void ForgetOgrLayer(const OGRLayer* layer);

  // The source path of a store is the file or geodatabase folder its data
  // source was opened on. Commits the pending writes of every store whose
  // source path `opensOn` accepts.
  void CommitOgrLayers(const std::function<bool(const std::string&)>& opensOn);

  // Closes the handles of every store whose source path `opensOn` accepts, runs
  // `replaceFiles`, then opens the stores again on the same paths and rebuilds
  // their tables' field lists; a store whose layer is gone afterwards behaves
  // as deleted (error 20001). Pending writes are dropped, not committed.
  void ReopenOgrLayersAround(const std::function<bool(const std::string&)>& opensOn,
                             const std::function<void()>& replaceFiles);
  friend void CommitOgrLayers(const std::function<bool(const std::string&)>& opensOn);
  friend void ReopenOgrLayersAround(const std::function<bool(const std::string&)>& opensOn,
                                    const std::function<void()>& replaceFiles);
  // `updating`: `feature` is the row as the layer holds it, being written
  // back; its geometry stays unless the row's shape was replaced.
  void FillFeature(const Table& table, Row& row, OGRFeature& feature, bool updating);
  // Rows inserted into a dBASE table of numbers go to the file through a
  // DbaseAppender, and features inserted into a shapefile of polygons whose
  // fields are numbers through a ShapefileAppender, while nothing else uses
  // the layer: OGR's handle is closed meanwhile, so that it keeps no count
  // or record of its own that the appended rows would contradict, and
  // opened again by Layer().
  bool StartAppending();
  void StopAppending() const;
  bool Appending() const { return appender_ || shapeAppender_; }
  // The row through the appender: its new OID, or nothing when the
  // appender leaves it to OGR.
  std::optional<int64_t> AppendDirectly(Row& row);
  // The OGR form of the feature's shape when the appender can take it as it
  // is: in the layer's spatial reference (null otherwise).
  const OGRGeometry* AppendableShape(const Row& row);
  // Called before every write: an edit session keeps a copy of the files.
  void BeforeWrite(const Table& table);
  // GeoPackage and SQLite layers hand an attribute filter to their database.
  bool EvaluatesFiltersInSql() const;
  std::string SourcePath() const;
  mutable OgrSource source_;
  mutable OGRLayer* layer_;
  mutable std::unique_ptr<DbaseAppender> appender_;
  mutable std::unique_ptr<ShapefileAppender> shapeAppender_;
  // How each field's value reaches the appender, as FillFeature hands it to
  // OGR.
  enum class AppendedNumber { Real, Integer, Integer64 };
  std::vector<AppendedNumber> appendedNumbers_;
  // The last spatial reference of an appended shape found equal to the
  // layer's.
  std::shared_ptr<host::SpatialReference> sameAsLayer_;
  mutable std::string appendingPath_;
  // The fields the table had when the appending began.
  size_t appendingFields_ = 0;
  OgrFlavour flavour_;
  bool hasGeometry_;
  bool dirty_ = false;
  Fields* fields_ = nullptr;
  std::string defaultOidName_;
  std::shared_ptr<host::SpatialReference> spatialReference_;
};

// Detaches every table object on `layer` before OGR deletes it (objects on
// one data source share its layer objects): using one afterwards is error
// 20001, not a read of freed memory.
void ForgetOgrLayer(const OGRLayer* layer);

// The source path of a store is the file or geodatabase folder its data
// source was opened on. Commits the pending writes of every store whose
// source path `opensOn` accepts.
void CommitOgrLayers(const std::function<bool(const std::string&)>& opensOn);

// Closes the handles of every store whose source path `opensOn` accepts, runs
// `replaceFiles`, then opens the stores again on the same paths and rebuilds
// their tables' field lists; a store whose layer is gone afterwards behaves
// as deleted (error 20001). Pending writes are dropped, not committed.
void ReopenOgrLayersAround(const std::function<bool(const std::string&)>& opensOn,
                           const std::function<void()>& replaceFiles);

// Checks a new field against the layer kind's rules and makes its OGR form
// (error 20013 for names, 5 for unsupported types).
void CheckNewFieldName(OgrFlavour flavour, const Fields& existing, const Field& field);

// A table kind (`Table` or `FeatureClass`) whose rows and fields are those
// of one OGR layer.
template <class Base>
class OgrLayerBacked : public Base {
 public:
  OgrLayerBacked(std::shared_ptr<host::Workspace> workspace, std::string name, int32_t type, std::string fullPath,
                 OgrSource source, OGRLayer* layer, OgrFlavour flavour, bool hasGeometry,
                 const std::string& defaultOidName)
      : Base(std::move(workspace), std::move(name), type, std::move(fullPath)),
        store_(std::move(source), layer, flavour, hasGeometry) {
    store_.BuildFields(*this->fields_, defaultOidName);
  }
  std::unique_ptr<RowStream> OpenStream(const QueryFilter* filter) override { return store_.OpenStream(*this, filter); }
  std::shared_ptr<Row> ReadRow(int64_t oid) override { return store_.ReadRow(*this, oid); }
  int64_t InsertRowValues(Row& row) override { return store_.Insert(*this, row); }
  void UpdateRowValues(Row& row) override { store_.Update(*this, row); }
  void DeleteRowById(int64_t oid) override { store_.Delete(*this, oid); }
  int64_t CountRows(const QueryFilter* filter) override { return store_.Count(*this, filter); }
  void CommitWrites() override { store_.Commit(); }
  Variant CheckValue(int32_t index, const Variant& value) const override {
    return store_.CheckValue(*this, index, value);
  }
  OgrLayerStore& Store() { return store_; }

 protected:
  void AddFieldImpl(const std::shared_ptr<Field>& field) override { store_.AddField(*this, field); }
  void DeleteFieldImpl(int32_t index) override { store_.DeleteField(*this, index); }
  OgrLayerStore store_;
};

class OgrTable : public OgrLayerBacked<Table> {
 public:
  OgrTable(std::shared_ptr<host::Workspace> workspace, std::string name, std::string fullPath, OgrSource source,
           OGRLayer* layer, OgrFlavour flavour, const std::string& defaultOidName);
  ~OgrTable() override;
};

class OgrFeatureClass : public OgrLayerBacked<FeatureClass> {
 public:
  OgrFeatureClass(std::shared_ptr<host::Workspace> workspace, std::string name, std::string fullPath, OgrSource source,
                  OGRLayer* layer, OgrFlavour flavour, const std::string& defaultOidName,
                  std::shared_ptr<host::FeatureDataset> featureDataset = nullptr);
  ~OgrFeatureClass() override;
  int32_t ShapeType() const override { return store_.ShapeType(); }
  const std::string& ShapeFieldName() const override { return shapeFieldName_; }
  host::Envelope Extent() const override { return store_.Extent(); }
  std::shared_ptr<host::SpatialReference> SpatialReference() const override { return sr_; }
  std::shared_ptr<host::FeatureDataset> FeatureDataset() const override { return featureDataset_; }

 private:
  std::string shapeFieldName_;
  std::shared_ptr<host::SpatialReference> sr_;
  std::shared_ptr<host::FeatureDataset> featureDataset_;
};

}  // namespace host
