// Saving rasters in the output formats: rows stream from the source (a file
// or an engine result) into GDAL or the GRID writer, with statistics, the
// value attribute table of integer rasters and the source's grid.

#include "platform/host/data/raster/RasterSaveAs.h"

#include <gdal_priv.h>
#include <gdal_rat.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/BlockRowWriter.h"
#include "platform/host/data/raster/EqualBinSpill.h"
#include "platform/host/data/raster/KnownStatistics.h"
#include "platform/host/data/raster/PartialOutputs.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterAttributeTable.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterFile.h"
#include "platform/host/data/raster/RasterSaving.h"
#include "platform/host/data/raster/StoredCells.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/grid/GridWriter.h"
#include "platform/os/Files.h"

namespace host {

namespace {

// The source's equal bins are known and go with its cells (see SaveBands).
bool HistogramKnown(const BandSource& source) {
  const auto known = source.dataset->KnownStatistics(source.band);
  return known && !known->histogram.empty();
}

// Writes every band of the source into an open GDAL dataset; returns
// per-band accumulators. The cells are stored (converted and checked) by the
// engine's workers; this thread only sums them in row order and gathers them
// into block rows, which a writer thread hands to GDAL while the next rows
// are computed.
// `equalBins`: the equal bins of each float band as well, counted on the way
// where they are not known already (left empty where the count failed).
std::vector<StoredSums> StreamInto(const std::vector<BandSource>& bands, int32_t type, GDALDataset* out,
                                   const std::vector<double>& noData, const std::string& key,
                                   std::vector<std::vector<uint64_t>>* equalBins = nullptr) {
  std::vector<StoredSums> acc(bands.size(), StoredSums(IsIntegerPixelType(type)));
  if (equalBins) equalBins->assign(bands.size(), {});
  for (size_t k = 0; k < bands.size(); ++k) {
    const CellStore store{type, noData[k], key};
    std::optional<EqualBinSpill> spill;
    if (equalBins && type == pixel_type::Float && !HistogramKnown(bands[k]))
      spill.emplace(SessionTempWorkspace()->PathName(),
                    static_cast<uint64_t>(out->GetRasterXSize()) * out->GetRasterYSize());
    BlockRowWriter writer(out->GetRasterBand(static_cast<int>(k) + 1), GdalTypeOf(type));
    ForEachStoredRows(bands[k], store, [&](StoredRows& rows) {
      acc[k].Add(rows, store);
      writer.Put(rows.r0, rows.r1, rows.cells.data());
      if (spill) spill->Add(std::move(rows.cells), store.noData);
    });
    writer.Finish();
    if (spill)
      if (auto bins = spill->Bins(acc[k].sums.Result())) (*equalBins)[k] = std::move(*bins);
  }
  return acc;
}

// The statistics into the dataset's bands; an integer band's values counted
// one by one also give its histogram (when they span fewer than 65536) and
// its value attribute table.
void StoreStatistics(GDALDataset* ds, const std::vector<StoredSums>& acc, bool integer) {
  for (size_t k = 0; k < acc.size(); ++k) {
    const StatsAccumulator& sums = acc[k].sums;
    if (sums.Count() == 0) continue;
    GDALRasterBand* b = ds->GetRasterBand(static_cast<int>(k) + 1);
    const StatsResult s = sums.Result();
    b->SetStatistics(s.minimum, s.maximum, s.mean, s.stdDev);
    if (!integer || !sums.Counted()) continue;
    if (!s.histogram.empty()) {
      std::vector<GUIntBig> counts(s.histogram.begin(), s.histogram.end());
      b->SetDefaultHistogram(s.histMin, s.histMax, static_cast<int>(counts.size()), counts.data());
    }
    const auto values = sums.Values();
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
    rat.CreateColumn("Count", GFT_Integer, GFU_PixelCount);
    rat.SetRowCount(static_cast<int>(values.size()));
    int row = 0;
    for (const auto& [v, c] : values) {
      // (through int64, as a cell of an unsigned 32-bit band wraps into an int)
      rat.SetValue(row, 0, static_cast<int>(static_cast<int64_t>(v)));
      rat.SetValue(row, 1, static_cast<int>(static_cast<int64_t>(c)));
      ++row;
    }
    b->SetDefaultRAT(&rat);
  }
}

GDALDataset* CreateGdal(const std::string& driverName, const std::string& path, const RasterGrid& g, int bands,
                        int32_t type, const std::vector<double>& noData, const std::vector<std::string>& options) {
  EnsureGdal();
  CplCapture capture;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName.c_str());
  if (!driver) ThrowError(err::WriteFailed, "RasterDataset", "GDAL has no " + driverName + " driver", &capture);
  std::vector<char*> opts;
  for (const auto& o : options) opts.push_back(const_cast<char*>(o.c_str()));
  opts.push_back(nullptr);
  GDALDataset* ds =
      driver->Create(path.c_str(), g.cols, g.rows, bands, static_cast<GDALDataType>(GdalTypeOf(type)), opts.data());
  if (!ds) {
    // A driver that fails to write the header (a full disk) may leave the
    // file begun.
    DiscardPartial(driverName, path);
    ThrowError(err::WriteFailed, "RasterDataset", "Cannot create '" + path + "'", &capture);
  }
  double gt[6] = {g.xMin, g.cellX, 0, g.yMax, 0, -g.cellY};
  ds->SetGeoTransform(gt);
  if (g.sr) ds->SetSpatialRef(&g.sr->Ogr());
  for (int k = 0; k < bands; ++k) ds->GetRasterBand(k + 1)->SetNoDataValue(noData[k]);
  return ds;
}

std::vector<std::string> TiffOptions(int32_t type, bool compressed) {
  std::vector<std::string> o = {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "BIGTIFF=IF_SAFER"};
  if (compressed) {
    // Tiles are compressed independently, so the engine's workers can share
    // the deflate work without changing a byte of any tile.
    o.push_back("NUM_THREADS=" + std::to_string(engine::DefaultWorkerCount()));
    o.push_back("COMPRESS=DEFLATE");
    o.push_back(IsIntegerPixelType(type) ? "PREDICTOR=2" : "PREDICTOR=3");
  }
  return o;
}

std::string ScratchPath(const std::string& stem) {
  static std::atomic<int> serial{0};
  return JoinPath(SessionTempWorkspace()->PathName(), stem + "_" + std::to_string(++serial) + ".tif");
}

// How a grid stores a band's cells, whatever its pixel type: as 32-bit
// integers within +-2147483646 (-2147483647 is the grid's NoData), or as
// 32-bit floats of any value, infinities too (NaN its NoData, as the copy
// for the equal bins keeps it). A value beyond is error 20012 naming the
// band's type; a float the grid refuses (-FLT_MAX) the grid writer's own.
CellStore GridCellStore(int32_t type) {
  CellStore store(type, std::numeric_limits<double>::quiet_NaN(), "GRID");
  if (IsIntegerPixelType(type)) {
    store.noData = grid::kIntNoData;
    store.cells = pixel_type::S32;
    store.range = {-2147483646.0, 2147483646.0};
  } else {
    store.cells = pixel_type::Float;
    store.range = {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  }
  return store;
}

// A row of a grid's stored cells as the grid writer takes it.
template <class Cell>
void GridRow(const Cell* cells, double noData, std::vector<double>& values, std::vector<uint8_t>& valid) {
  for (size_t c = 0; c < values.size(); ++c) {
    const double v = cells[c];
    values[c] = v;
    valid[c] = v == v && v != noData;
  }
}

// A grid this save wrote and cannot finish: gone again, with its sidecars.
void RemoveGridQuietly(const std::string& folder, const std::string& name) noexcept {
  try {
    grid::DeleteGrid(folder, name);
  } catch (...) {
    // The error that ended the save is the one to report.
  }
}

void RemoveDataset(const std::string& path) {
  CplCapture quiet;
  if (GDALDriver* d = GetGDALDriverManager()->GetDriverByName("GTiff")) d->Delete(path.c_str());
  if (os::PathExists(path)) os::DeleteFile(path);
}

// The smallest integer type the JPEG 2000 codec reads back that holds every
// band's values and still has one value free for NoData; error 20012 when
// there is none.
int32_t NarrowJp2Type(const std::vector<StoredSums>& acc, int32_t type, double& noData) {
  double low = 0, high = 0;
  bool any = false;
  for (const auto& a : acc) {
    if (a.sums.Count() == 0) continue;
    low = any ? std::min(low, a.sums.Minimum()) : a.sums.Minimum();
    high = any ? std::max(high, a.sums.Maximum()) : a.sums.Maximum();
    any = true;
  }
  struct Candidate {
    int32_t type;
    double first, last;
  };
  for (const Candidate c : {Candidate{pixel_type::U8, 0, 255}, Candidate{pixel_type::U16, 0, 65535},
                            Candidate{pixel_type::S16, -32768, 32767}}) {
    if (low < c.first || high > c.last) continue;
    if (high < c.last) {
      noData = c.last;
      return c.type;
    }
    if (low > c.first) {
      noData = c.first;
      return c.type;
    }
  }
  CannotStore("JP2", type);
}

// The scratch raster's cells in the narrowed type, in a second scratch GTiff
// (open, for the format's driver to copy).
GDALDataset* NarrowedCopy(const std::string& scratch, const RasterGrid& g, std::vector<StoredSums>& acc, int32_t type,
                          std::vector<double>& noData) {
  double narrowNoData = 0;
  const int32_t narrow = NarrowJp2Type(acc, type, narrowNoData);
  auto source = OpenRasterFile(nullptr, FileNameOf(scratch), scratch);
  std::vector<BandSource> bands;
  for (int32_t i = 0; i < source->BandCount(); ++i) bands.push_back({source, i});
  noData.assign(bands.size(), narrowNoData);
  const std::string path = ScratchPath("narrow");
  GDALDataset* out =
      CreateGdal("GTiff", path, g, static_cast<int>(bands.size()), narrow, noData, TiffOptions(narrow, false));
  try {
    acc = StreamInto(bands, narrow, out, noData, "JP2");
  } catch (...) {
    GDALClose(out);
    RemoveDataset(path);
    throw;
  }
  out->FlushCache(false);
  return out;
}
}  // namespace

std::string SaveFolderOf(const std::shared_ptr<Workspace>& workspace) {
  if (!workspace) throw Error(err::ObjectNotSet, "RasterDataset");
  if (TryQuery<DatabaseRasterWorkspace>(workspace) || workspace->Kind() == WorkspaceKind::FileGeodatabase ||
      workspace->Kind() == WorkspaceKind::InMemory)
    throw Error(err::RasterInGeodatabase, "RasterDataset",
                "Raster datasets cannot be stored in a geodatabase on this platform; choose a folder");
  return workspace->PathName();
}

void CheckSaveTarget(const std::string& folder, const std::string& name, const std::string& key, int32_t type) {
  if (key == "GDB")
    throw Error(err::RasterInGeodatabase, "RasterDataset",
                "Raster datasets cannot be stored in a geodatabase on this platform; choose a folder");
  if (!RasterFormat::IsKnown(key))
    throw Error(err::InvalidArgument, "RasterDataset", "Unknown raster format '" + key + "'");
  if (!RasterFormat::CanStore(key, type)) CannotStore(key, type);
  if (key == "GRID" && !grid::IsValidGridName(name))
    throw Error(err::InvalidDatasetName, "RasterDataset", "'" + name + "' is not a valid ESRI GRID name");
  if (name.empty() || name.find('/') != std::string::npos)
    throw Error(err::InvalidDatasetName, "RasterDataset",
                "'" + name + "' is not a valid " + RasterFormat::FormatNameOf(key) + " name");
  if (!os::IsDirectory(folder))
    throw Error(err::CannotOpen, "RasterDataset", "Cannot open '" + folder + "' as a raster folder");
  bool taken = os::PathExists(JoinPath(folder, name));
  if (!taken)
    for (const auto& e : os::ListEntries(folder)) taken = taken || IEquals(e, name);
  if (taken)
    throw Error(err::AlreadyExists, "RasterDataset", "Dataset '" + name + "' already exists in '" + folder + "'");
}

// One pixel type that holds the cells of every band, so that a raster
// assembled from mixed bands (an integer category band beside float
// variables) does not have its float bands cut to the first band's integers.
int32_t CommonPixelType(const std::vector<BandSource>& bands) {
  const int32_t first = NormalisePixelType(bands[0].dataset->BandPixelType(bands[0].band));
  bool same = true, anyFloat = false, double64 = false, wide = false;
  for (const auto& b : bands) {
    const int32_t t = NormalisePixelType(b.dataset->BandPixelType(b.band));
    same = same && t == first;
    anyFloat = anyFloat || !IsIntegerPixelType(t);
    double64 = double64 || t == 10;
    wide = wide || t == 7 || t == 8;
  }
  if (same) return first;
  if (double64 || (anyFloat && wide)) return 10;  // 32-bit integers do not fit a float32
  if (anyFloat) return 9;
  return 8;
}

std::shared_ptr<RasterDataset> SaveBands(const std::vector<BandSource>& bands, std::optional<int32_t> pixelType,
                                         const std::string& name, const std::shared_ptr<Workspace>& workspace,
                                         const std::string& key) {
  if (bands.empty()) throw Error(err::ObjectNotSet, "RasterDataset");
  std::string folder = SaveFolderOf(workspace);
  int32_t type = pixelType ? NormalisePixelType(*pixelType) : CommonPixelType(bands);
  CheckSaveTarget(folder, name, key, type);
  const auto& g = bands[0].dataset->Grid();
  for (const auto& b : bands)
    if (b.dataset->Grid().cols != g.cols || b.dataset->Grid().rows != g.rows)
      throw Error(err::InvalidArgument, "Raster", "The bands do not share one grid");
  engine::RequireColumnsHeld(g.cols, "The raster '" + name + "'");
  std::string path = JoinPath(folder, name);
  RemoveStalePartials(folder);
  bool integer = IsIntegerPixelType(type);

  std::vector<double> noData;
  for (const auto& b : bands) {
    auto nd = b.dataset->BandNoData(b.band);
    noData.push_back(nd && FitsPixelType(type, *nd) ? StoredValue(type, *nd) : DefaultNoDataFor(type));
  }

  if (key == "GRID") {
    if (bands.size() != 1) throw Error(err::InvalidArgument, "RasterDataset", "An ESRI GRID holds one band");
    grid::GridSpec spec;
    spec.folder = folder;
    spec.name = name;
    spec.cols = g.cols;
    spec.rows = g.rows;
    spec.xMin = g.xMin;
    spec.yMin = g.yMax - g.rows * g.cellY;
    spec.cellWidth = g.cellX;
    spec.cellHeight = g.cellY;
    spec.cellType = integer ? grid::CellType::Int32 : grid::CellType::Float32;
    if (g.sr) spec.esriWkt = g.sr->ExportToEsriWkt();
    grid::GridWriter writer(spec);
    const CellStore store = GridCellStore(type);
    StoredSums acc(integer);
    // A float grid's cells as written (invalid ones NaN), for its equal bins.
    std::optional<EqualBinSpill> spill;
    if (!integer && !HistogramKnown(bands[0]))
      spill.emplace(SessionTempWorkspace()->PathName(), static_cast<uint64_t>(g.cols) * g.rows);
    std::vector<double> rowValues(static_cast<size_t>(g.cols));
    std::vector<uint8_t> rowValid(rowValues.size());
    ForEachStoredRows(bands[0], store, [&](StoredRows& rows) {
      acc.Add(rows, store);
      for (int32_t r = rows.r0; r < rows.r1; ++r) {
        const size_t first = static_cast<size_t>(r - rows.r0) * g.cols;
        if (integer)
          GridRow(reinterpret_cast<const int32_t*>(rows.cells.data()) + first, store.noData, rowValues, rowValid);
        else
          GridRow(reinterpret_cast<const float*>(rows.cells.data()) + first, store.noData, rowValues, rowValid);
        writer.WriteRow(rowValues, rowValid);
      }
      if (spill) spill->Add(std::move(rows.cells), -FLT_MAX);  // (which no valid cell of a grid holds)
    });
    const bool finite = std::isfinite(acc.sums.Minimum()) && std::isfinite(acc.sums.Maximum());
    writer.Finish();
    // The grid holds exactly the cells summed (the writer refuses a valid
    // cell it would read back as NoData): a read of it finds the same
    // statistics, and the equal bins counted from the copy.
    std::optional<StatsResult> known;
    if (spill && finite)
      if (auto bins = spill->Bins(acc.sums.Result())) known = acc.sums.Result(*bins);
    spill.reset();
    // The statistics and the value table go into the grid's .aux.xml as it
    // closes; GDAL reports a failure to write it (a full disk) only as a
    // warning, and a grid without them is no finished save.
    CplCapture capture;
    GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    if (!ds) {
      RemoveGridQuietly(folder, name);
      ThrowError(err::WriteFailed, "RasterDataset", "Cannot read back '" + path + "'", &capture);
    }
    StoreStatistics(ds, {acc}, integer);
    GDALClose(ds);
    if (capture.HadFailure() || capture.HadSidecarFailure()) {
      RemoveGridQuietly(folder, name);
      ThrowError(err::WriteFailed, "RasterDataset", "Cannot write '" + path + ".aux.xml'", &capture);
    }
    if (known) RememberStatistics(path, 0, *known);
    return OpenRasterFile(workspace, name, path);
  }

  if (key == "TIFF" || key == "IMAGINE Image") {
    const std::string driverName = key == "TIFF" ? "GTiff" : "HFA";
    const std::string partial = PartialPathFor(folder, name);
    GDALDataset* ds = CreateGdal(driverName, partial, g, static_cast<int>(bands.size()), type, noData,
                                 key == "TIFF" ? TiffOptions(type, true) : std::vector<std::string>{});
    std::vector<StoredSums> acc;
    std::vector<std::vector<uint64_t>> equalBins;
    try {
      acc = StreamInto(bands, type, ds, noData, key, &equalBins);
      StoreStatistics(ds, acc, integer);
    } catch (...) {
      CplCapture quiet;  // (what the close fails to write as well)
      GDALClose(ds);
      DiscardPartial(driverName, partial);
      throw;
    }
    {
      // The last compressed blocks reach the file as it closes.
      CplCapture capture;
      GDALClose(ds);
      if (capture.HadFailure() || capture.HadSidecarFailure()) {
        DiscardPartial(driverName, partial);
        ThrowError(err::WriteFailed, "RasterDataset", "Cannot write '" + path + "'", &capture);
      }
    }
    MovePartialInto(driverName, partial, path);
    for (size_t k = 0; k < acc.size(); ++k) {
      // Floating-point cells saved as they were keep the source's equal bins
      // as well (an integer band's are counted in the pass).
      const bool floats = !integer && !IsIntegerPixelType(bands[k].dataset->BandPixelType(bands[k].band));
      auto carried = acc[k].changed || !floats ? std::nullopt : bands[k].dataset->KnownStatistics(bands[k].band);
      const bool same = carried && carried->count == acc[k].sums.Count() && !carried->histogram.empty();
      RememberStatistics(path, static_cast<int32_t>(k), same ? *carried : acc[k].sums.Result(equalBins[k]));
    }
    return OpenRasterFile(workspace, name, path);
  }

  // JPEG and JPEG 2000: a scratch GTiff copied by the format's driver.
  std::string scratch = ScratchPath("save");
  GDALDataset* tmp =
      CreateGdal("GTiff", scratch, g, static_cast<int>(bands.size()), type, noData, TiffOptions(type, false));
  std::vector<StoredSums> acc;
  try {
    acc = StreamInto(bands, type, tmp, noData, key);
  } catch (...) {
    GDALClose(tmp);
    RemoveDataset(scratch);
    throw;
  }
  tmp->FlushCache(false);
  if (key == "JP2" && (type == pixel_type::U32 || type == pixel_type::S32)) {
    // GDAL's JPEG 2000 codec writes 32-bit cells it cannot read back; the
    // cells go into the smallest type that holds them, still losslessly.
    GDALClose(tmp);
    try {
      tmp = NarrowedCopy(scratch, g, acc, type, noData);
    } catch (...) {
      RemoveDataset(scratch);
      throw;
    }
    RemoveDataset(scratch);
    scratch = tmp->GetDescription();
  }
  const std::string driverName = key == "JPG" ? "JPEG" : "JP2OpenJPEG";
  const std::string partial = PartialPathFor(folder, name);
  CplCapture capture;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName.c_str());
  std::vector<std::string> options;
  if (key == "JPG")
    options = {"QUALITY=100", "INTERNAL_MASK=YES"};
  else
    options = {"REVERSIBLE=YES", "QUALITY=100"};
  std::vector<char*> opts;
  for (auto& o : options) opts.push_back(o.data());
  opts.push_back(nullptr);
  GDALDataset* out = driver ? driver->CreateCopy(partial.c_str(), tmp, FALSE, opts.data(), nullptr, nullptr) : nullptr;
  GDALClose(tmp);
  RemoveDataset(scratch);
  if (!out) {
    DiscardPartial(driverName, partial);
    ThrowError(err::WriteFailed, "RasterDataset", "Cannot write '" + path + "'", &capture);
  }
  GDALClose(out);
  out = GDALDataset::Open(partial.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  if (!out) {
    DiscardPartial(driverName, partial);
    ThrowError(err::WriteFailed, "RasterDataset", "Cannot read back '" + path + "'", &capture);
  }
  {
    CplCapture sidecar;
    if (key == "JP2")
      for (size_t k = 0; k < noData.size(); ++k) out->GetRasterBand(static_cast<int>(k) + 1)->SetNoDataValue(noData[k]);
    StoreStatistics(out, acc, integer);
    GDALClose(out);
    if (sidecar.HadFailure() || sidecar.HadSidecarFailure()) {
      DiscardPartial(driverName, partial);
      ThrowError(err::WriteFailed, "RasterDataset", "Cannot write '" + path + ".aux.xml'", &sidecar);
    }
  }
  MovePartialInto(driverName, partial, path);
  return OpenRasterFile(workspace, name, path);
}

std::shared_ptr<RasterDataset> RasterDataset::SaveAs(const std::string& name,
                                                     const std::shared_ptr<host::Workspace>& workspace,
                                                     const std::string& formatKey) {
  Flush();
  std::vector<BandSource> bands;
  for (int32_t i = 0; i < BandCount(); ++i) bands.push_back({shared_from_this(), i});
  return SaveBands(bands, std::nullopt, name, workspace, formatKey);
}

std::shared_ptr<host::RasterDataset> Raster::SaveAs(const std::string& name,
                                                    const std::shared_ptr<Workspace>& workspace,
                                                    const std::string& formatKey) {
  std::vector<BandSource> sources;
  for (const auto& b : bands_) {
    b->RasterDataset()->Flush();
    sources.push_back({b->RasterDataset(), b->Index()});
  }
  return SaveBands(sources, pixelType_, name, workspace, formatKey);
}

}  // namespace host
