#include "platform/host/data/raster/RasterAttributeTable.h"

#include <gdal_priv.h>
#include <gdal_rat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "platform/host/data/DatasetRegistry.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/grid/GridWriter.h"
#include "platform/os/Files.h"

namespace host {

namespace {

GDALRasterBand* GdalBand(RasterBand& band, bool update) {
  auto ds = band.RasterDataset();
  auto* gdal = static_cast<GDALDataset*>(update ? ds->GdalUpdateHandle() : ds->GdalHandle());
  return gdal ? gdal->GetRasterBand(band.Index() + 1) : nullptr;
}

// Writes the band's table to its dataset: the PAM sidecar, or (HFA) the
// IMAGINE file itself. HFA writes its node tree only when the handle
// closes, so the dataset's update handle is closed and reopened here;
// otherwise readers would see the old table until the dataset is released.
void StoreTable(RasterBand& band, const GDALRasterAttributeTable& rat, const std::string& what,
                const std::string& source) {
  auto ds = band.RasterDataset();
  CplCapture capture;
  GDALRasterBand* b = GdalBand(band, true);
  if (!b || b->SetDefaultRAT(&rat) != CE_None)
    ThrowError(err::WriteFailed, source, "Cannot store " + what + " of '" + ds->Name() + "'", &capture);
  if (ds->Format() == "IMAGINE Image") {
    ds->Flush();
    return;
  }
  GDALDataset* gdal = b->GetDataset();
  gdal->FlushCache(false);
  // (Into the .aux.xml, whose failed write GDAL reports only as a warning.)
  if (capture.HadSidecarFailure()) {
    ForgetUnsavedSidecar(gdal);
    ThrowError(err::WriteFailed, source, "Cannot store " + what + " of '" + ds->Name() + "'", &capture);
  }
}

// A GRID whose table lives in an INFO directory cannot be edited here.
bool InfoBacked(RasterBand& band) {
  auto ds = band.RasterDataset();
  if (ds->Format() != "GRID") return false;
  std::string folder = FolderOf(ds->FullPath());
  return os::IsDirectory(JoinPath(folder, "info")) && !os::PathExists(ds->FullPath() + ".aux.xml");
}

class RatStream : public RowStream {
 public:
  RatStream(Table& table, int64_t count) : table_(table), count_(count) {}
  std::shared_ptr<Row> Next() override { return next_ < count_ ? table_.ReadRow(next_++) : nullptr; }

 private:
  Table& table_;
  int64_t count_;
  int64_t next_ = 0;
};

// Where a table's "Value" comes from, as GDAL, QGIS and terra take it: the
// column of usage min-max; else an integer column named "Value" or "ID"
// (terra's `levels()` writes "ID", of usage generic), case aside; else, in
// the thematic tables GDAL, QGIS and R write without one, row r stands for
// the value Row0Min + r x BinSize, and an IMAGINE descriptor table without a
// bin function is indexed by the value itself. Any other table gives no
// value: a band holding one counts as a band without a table, since nothing
// in it names a cell value.
struct ValueSource {
  bool found = false;  // the table gives each row a value
  int column = -1;     // the column holding it; -1: the row's bin
  int64_t row0 = 0;    // the bin's value of row 0 and the step per row
  int64_t step = 1;
};

bool WholeNumber(double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 2147483648.0; }

int NamedValueColumn(const GDALRasterAttributeTable& rat) {
  for (const char* name : {"Value", "ID"})
    for (int i = 0; i < rat.GetColumnCount(); ++i)
      if (IEquals(rat.GetNameOfCol(i), name) && (rat.GetTypeOfCol(i) == GFT_Integer || IEquals(name, "Value")))
        return i;
  return -1;
}

ValueSource FindValueSource(const GDALRasterAttributeTable& rat, const std::string& format) {
  ValueSource s;
  for (int i = 0; i < rat.GetColumnCount() && s.column < 0; ++i)
    if (rat.GetUsageOfCol(i) == GFU_MinMax) s.column = i;
  if (s.column < 0) s.column = NamedValueColumn(rat);
  if (s.column >= 0) {
    s.found = true;
    return s;
  }
  double row0 = 0, size = 0;
  if (const_cast<GDALRasterAttributeTable&>(rat).GetLinearBinning(&row0, &size)) {
    // A bin wider than one value, or not starting on a whole value, is a
    // histogram of a continuous band, not one row per category.
    if (!WholeNumber(row0) || !WholeNumber(size) || size < 1) return s;
    s.row0 = static_cast<int64_t>(row0);
    s.step = static_cast<int64_t>(size);
  } else if (format != "IMAGINE Image") {
    return s;
  }
  const int64_t last = s.row0 + s.step * std::max(0, rat.GetRowCount() - 1);
  s.found = last <= INT32_MAX;
  return s;
}

// A band's GDAL category names (what terra writes for levels of one label
// column) as a table of value and name: one row per named value.
std::unique_ptr<GDALRasterAttributeTable> CategoryTable(GDALRasterBand& band) {
  char** names = band.GetCategoryNames();
  auto rat = std::make_unique<GDALDefaultRasterAttributeTable>();
  rat->CreateColumn("Value", GFT_Integer, GFU_MinMax);
  rat->CreateColumn("Name", GFT_String, GFU_Name);
  for (int i = 0; names && names[i]; ++i) {
    if (!*names[i]) continue;
    const int row = rat->GetRowCount();
    rat->SetRowCount(row + 1);
    rat->SetValue(row, 0, i);
    rat->SetValue(row, 1, names[i]);
  }
  if (rat->GetRowCount() == 0) return nullptr;
  return rat;
}

// The column of a thematic table's pixel counts ("Histogram" as GDAL and
// IMAGINE name it), shown as the "Count" a value attribute table has.
int HistogramColumn(const GDALRasterAttributeTable& rat) {
  for (int i = 0; i < rat.GetColumnCount(); ++i)
    if (IEquals(rat.GetNameOfCol(i), "Count")) return -1;
  for (int i = 0; i < rat.GetColumnCount(); ++i)
    if (rat.GetUsageOfCol(i) == GFU_PixelCount || IEquals(rat.GetNameOfCol(i), "Histogram")) return i;
  return -1;
}

bool GivesValues(const GDALRasterAttributeTable* rat, RasterBand& band) {
  return rat && rat->GetRowCount() > 0 && rat->GetColumnCount() > 0 &&
         FindValueSource(*rat, band.RasterDataset()->Format()).found;
}

// The table that gives the band's cells their values: its attribute table,
// else one made of its category names (`made` holds it); null when neither
// gives any row a value.
const GDALRasterAttributeTable* ValueTable(GDALRasterBand* b, RasterBand& band,
                                           std::unique_ptr<GDALRasterAttributeTable>& made) {
  if (!b) return nullptr;
  const GDALRasterAttributeTable* rat = b->GetDefaultRAT();
  if (GivesValues(rat, band)) return rat;
  made = CategoryTable(*b);
  return made.get();
}

class RatTable : public Table, public PendingWork {
 public:
  // `fromNames`: made of the band's category names, which are not to be
  // replaced by an attribute table the band did not have.
  RatTable(std::shared_ptr<RasterBand> band, const GDALRasterAttributeTable& rat, bool fromNames)
      : Table(band->RasterDataset()->Workspace(), band->RasterDataset()->Name() + ".vat", dataset_type::Table,
              band->RasterDataset()->FullPath()),
        band_(std::move(band)),
        rat_(rat.Clone()),
        readOnly_(fromNames || InfoBacked(*band_)),
        value_(FindValueSource(*rat_, band_->RasterDataset()->Format())) {
    auto oid = std::make_shared<Field>();
    oid->SetName("OID");
    oid->SetType(field_type::OID);
    fields_->AddField(oid);
    if (value_.column < 0) {
      // A thematic table's value comes first, where a value attribute
      // table has its "Value" column.
      AddColumnField("Value", field_type::Integer, kRowValue);
      countColumn_ = HistogramColumn(*rat_);
    }
    for (int i = 0; i < rat_->GetColumnCount(); ++i) {
      std::string name = rat_->GetNameOfCol(i);
      int32_t type = field_type::String;
      if (rat_->GetTypeOfCol(i) == GFT_Integer) type = field_type::Integer;
      if (rat_->GetTypeOfCol(i) == GFT_Real) type = field_type::Double;
      // Another column named "Value" beside the one of usage min-max keeps
      // its data under a name of its own.
      if (i != value_.column && IEquals(name, "Value")) name += "_1";
      if (i == value_.column) name = "Value";
      if (i == countColumn_) name = "Count", type = field_type::Integer;
      AddColumnField(name, type, i);
    }
  }
  ~RatTable() override {
    try {
      CommitWrites();
    } catch (...) {
    }
  }
  std::string ClassName() const override { return "Table"; }

  std::unique_ptr<RowStream> OpenStream(const QueryFilter* filter) override {
    if (filter && !filter->WhereClause().empty())
      throw Error(err::InvalidArgument, ClassName(), "Unsupported attribute query '" + filter->WhereClause() + "'");
    return std::make_unique<RatStream>(*this, rat_->GetRowCount());
  }
  std::shared_ptr<Row> ReadRow(int64_t oid) override {
    if (oid < 0 || oid >= rat_->GetRowCount()) return nullptr;
    auto row = NewRow(oid);
    auto& values = row->Values();
    int r = static_cast<int>(oid);
    for (size_t k = 0; k < columns_.size() && k < values.size(); ++k) values[k] = CellValue(r, k);
    return row;
  }
  int64_t InsertRowValues(Row&) override {
    throw Error(err::InvalidArgument, ClassName(), "Rows cannot be added to a raster attribute table");
  }
  void DeleteRowById(int64_t) override {
    throw Error(err::InvalidArgument, ClassName(), "Rows cannot be deleted from a raster attribute table");
  }
  void UpdateRowValues(Row& row) override {
    RequireWritable();
    int r = row.OID();
    if (r < 0 || r >= rat_->GetRowCount()) throw Error(err::NotFound, ClassName());
    auto& values = row.Values();
    for (size_t k = 0; k < columns_.size() && k < values.size(); ++k) {
      const Variant& v = values[k];
      const int i = columns_[k];
      if (i == kRowValue) {
        // The value is the row's bin: it cannot be given another.
        if (!v.IsNull() && v.ToDouble() != static_cast<double>(RowValue(r)))
          throw Error(err::ReadOnly, ClassName(), "'Value' of '" + Name() + "' is read-only");
        continue;
      }
      switch (rat_->GetTypeOfCol(i)) {
        case GFT_Integer:
          rat_->SetValue(r, i, v.IsNull() ? 0 : v.ToInt32());
          break;
        case GFT_Real:
          rat_->SetValue(r, i, v.IsNull() ? 0.0 : v.ToDouble());
          break;
        default:
          rat_->SetValue(r, i, v.IsNull() ? "" : v.ToString().c_str());
          break;
      }
    }
    MarkDirty();
  }
  int64_t CountRows(const QueryFilter* filter) override {
    if (filter && !filter->WhereClause().empty()) {
      int64_t n = 0;
      auto s = OpenStream(filter);
      while (s->Next()) ++n;
      return n;
    }
    return rat_->GetRowCount();
  }
  void CommitWrites() override {
    if (!dirty_) return;
    dirty_ = false;
    StoreTable(*band_, *rat_, "the attribute table", ClassName());
  }
  void CommitPending() override { CommitWrites(); }

 protected:
  void AddFieldImpl(const std::shared_ptr<Field>& field) override {
    RequireWritable();
    if (fields_->FindField(field->Name()) >= 0)
      throw Error(err::InvalidDatasetName, ClassName(), "'" + field->Name() + "' is not a valid field name");
    GDALRATFieldType type;
    switch (field->Type()) {
      case field_type::SmallInteger:
      case field_type::Integer:
        type = GFT_Integer;
        break;
      case field_type::Single:
      case field_type::Double:
        type = GFT_Real;
        break;
      case field_type::String:
        type = GFT_String;
        break;
      default:
        throw Error(err::InvalidArgument, ClassName(),
                    "Field type " + std::to_string(field->Type()) + " is not supported");
    }
    CplCapture capture;
    if (rat_->CreateColumn(field->Name().c_str(), type, GFU_Generic) != CE_None)
      ThrowError(err::WriteFailed, ClassName(), "Cannot add field '" + field->Name() + "'", &capture);
    auto f = field->Clone();
    if (type == GFT_Integer) f->SetType(field_type::Integer);
    if (type == GFT_Real) f->SetType(field_type::Double);
    fields_->AddField(f);
    columns_.push_back(rat_->GetColumnCount() - 1);
    MarkDirty();
  }

 private:
  static constexpr int kRowValue = -1;  // a field holding the row's bin value

  void AddColumnField(const std::string& name, int32_t type, int column) {
    auto f = std::make_shared<Field>();
    f->SetName(name);
    f->SetType(type);
    fields_->AddField(f);
    columns_.push_back(column);
  }
  int64_t RowValue(int row) const { return value_.row0 + value_.step * row; }
  Variant CellValue(int row, size_t k) const {
    const int column = columns_[k];
    if (column == kRowValue) return Variant(static_cast<int32_t>(RowValue(row)));
    if (column == countColumn_) {
      const double count = rat_->GetValueAsDouble(row, column);
      return Variant(static_cast<int32_t>(std::clamp(std::llround(count), 0LL, static_cast<long long>(INT32_MAX))));
    }
    switch (rat_->GetTypeOfCol(column)) {
      case GFT_Integer:
        return Variant(static_cast<int32_t>(rat_->GetValueAsInt(row, column)));
      case GFT_Real:
        return Variant(rat_->GetValueAsDouble(row, column));
      default:
        return Variant(std::string(rat_->GetValueAsString(row, column)));
    }
  }
  void RequireWritable() const {
    if (readOnly_) throw Error(err::ReadOnly, ClassName(), "'" + Name() + "' is read-only");
  }
  void MarkDirty() {
    if (dirty_) return;
    dirty_ = true;
    DatasetRegistry::Instance().Register(band_->RasterDataset()->FullPath(),
                                         std::dynamic_pointer_cast<PendingWork>(shared_from_this()));
  }
  std::shared_ptr<RasterBand> band_;
  std::unique_ptr<GDALRasterAttributeTable> rat_;
  bool readOnly_;
  ValueSource value_;
  int countColumn_ = -1;      // the histogram column shown as "Count", or -1
  std::vector<int> columns_;  // per attribute field: its column, or kRowValue
  bool dirty_ = false;
};

}  // namespace

bool BandHasAttributeTable(RasterBand& band) {
  CplCapture quiet;
  std::unique_ptr<GDALRasterAttributeTable> made;
  return ValueTable(GdalBand(band, false), band, made) != nullptr;
}

std::string WhyNoAttributeTable(RasterBand& band) {
  CplCapture quiet;
  GDALRasterBand* b = GdalBand(band, false);
  std::unique_ptr<GDALRasterAttributeTable> made;
  if (ValueTable(b, band, made)) return "";
  const GDALRasterAttributeTable* rat = b ? b->GetDefaultRAT() : nullptr;
  if (!rat || rat->GetColumnCount() == 0) return "it has no attribute table";
  if (rat->GetRowCount() == 0) return "its attribute table has no rows";
  return "no column of its attribute table holds the cell values (one of usage MinMax, or an integer column "
         "named Value or ID)";
}

bool BandHoldsAnyTable(RasterBand& band) {
  CplCapture quiet;
  GDALRasterBand* b = GdalBand(band, false);
  if (!b) return false;
  auto* rat = b->GetDefaultRAT();
  return (rat && rat->GetRowCount() > 0 && rat->GetColumnCount() > 0) || CategoryTable(*b) != nullptr;
}

std::shared_ptr<Table> OpenRasterAttributeTable(const std::shared_ptr<RasterBand>& band) {
  if (!band) throw Error(err::ObjectNotSet, "RasterBand");
  CplCapture quiet;
  std::unique_ptr<GDALRasterAttributeTable> made;
  const GDALRasterAttributeTable* rat = ValueTable(GdalBand(*band, false), *band, made);
  if (!rat)
    throw Error(err::NotFound, "RasterBand",
                "Attribute table '" + band->Name() + "' not found in '" + band->RasterDataset()->Name() + "'");
  return std::make_shared<RatTable>(band, *rat, made != nullptr);
}

namespace {

// The histogram holds one bin per integer from the minimum to the maximum.
bool CountsEachValue(const StatsResult& s) {
  return s.count > 0 && s.histMin == s.minimum - 0.5 && s.histMax == s.maximum + 0.5 &&
         s.histogram.size() == static_cast<size_t>(s.maximum - s.minimum) + 1;
}

}  // namespace

void BuildValueAttributeTable(RasterBand& band, const StatsResult* stats) {
  auto ds = band.RasterDataset();
  if (!IsIntegerPixelType(ds->BandPixelType(band.Index()))) return;
  std::map<int64_t, int64_t> counts;
  if (stats && CountsEachValue(*stats)) {
    // A saved class raster would otherwise be read back and decompressed on
    // one thread only to count what its statistics already counted.
    const auto first = static_cast<int64_t>(stats->minimum);
    for (size_t k = 0; k < stats->histogram.size(); ++k)
      if (stats->histogram[k] > 0) counts[first + static_cast<int64_t>(k)] = static_cast<int64_t>(stats->histogram[k]);
    if (counts.size() > 65536) return;
  } else {
    const auto& g = ds->Grid();
    const int32_t step = 256;
    std::vector<double> values(static_cast<size_t>(g.cols) * step);
    std::vector<uint8_t> valid(values.size());
    for (int32_t r = 0; r < g.rows; r += step) {
      int32_t h = std::min(step, g.rows - r);
      ds->ReadBlock(band.Index(), 0, r, g.cols, h, values.data(), valid.data());
      for (size_t i = 0; i < static_cast<size_t>(g.cols) * h; ++i)
        if (valid[i]) {
          ++counts[static_cast<int64_t>(values[i])];
          if (counts.size() > 65536) return;
        }
    }
  }
  if (counts.empty()) return;
  GDALDefaultRasterAttributeTable rat;
  rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
  rat.CreateColumn("Count", GFT_Integer, GFU_PixelCount);
  rat.SetRowCount(static_cast<int>(counts.size()));
  int row = 0;
  for (const auto& [v, c] : counts) {
    rat.SetValue(row, 0, static_cast<int>(v));
    rat.SetValue(row, 1, static_cast<int>(c));
    ++row;
  }
  StoreTable(band, rat, "the value attribute table", "RasterBand");
}

}  // namespace host
