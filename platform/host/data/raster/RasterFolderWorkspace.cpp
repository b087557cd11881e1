// The raster folder workspace: listing, opening, deleting, renaming and
// creating raster datasets in a directory.

#include <gdal_priv.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "platform/host/data/DatasetRegistry.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/raster/CompressionThreads.h"
#include "platform/host/data/raster/PartialOutputs.h"
#include "platform/host/data/raster/RasterFile.h"
#include "platform/host/data/raster/RasterSaving.h"
#include "platform/host/data/raster/SubdatasetNames.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/data/workspace/WorkspaceKinds.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/Source.h"
#include "platform/host/grid/GridWriter.h"
#include "platform/os/Files.h"

namespace host {

namespace {

const char* kRasterExtensions[] = {"tif", "tiff", "img", "jpg", "jpeg", "jp2", "asc", "vrt"};
const char* kNeverRasters[] = {"xml", "ovr", "tfw", "prj", "clr", "cpg", "aux", "shp", "shx",  "dbf", "sbn",
                               "sbx", "qix", "csv", "txt", "jgw", "j2w", "wld", "rrd", "lock", "dat", "adf"};

bool IsRasterFile(const std::string& folder, const std::string& name) {
  // Hidden entries are never datasets: outputs being written, grids set
  // aside, editors' copies.
  if (name.empty() || name[0] == '.') return false;
  std::string ext = ToLower(ExtensionOf(name));
  if (IEndsWith(name, ".aux.xml")) return false;
  for (const char* e : kRasterExtensions)
    if (ext == e) return true;
  for (const char* e : kNeverRasters)
    if (ext == e) return false;
  CplCapture quiet;
  return GDALIdentifyDriver(JoinPath(folder, name).c_str(), nullptr) != nullptr;
}

// A raster created in a format written at commit: cells go to a scratch GTiff
// until Flush, when the final dataset replaces the reserved name.
class DeferredRasterDataset : public FileRasterDataset, public PendingWork {
 public:
  DeferredRasterDataset(std::shared_ptr<host::Workspace> ws, std::string name, std::string finalPath,
                        std::string scratch, GDALDataset* ds, std::string key)
      : FileRasterDataset(std::move(ws), std::move(name), std::move(finalPath), ds, true),
        scratch_(std::move(scratch)),
        key_(std::move(key)) {
    SetFormat(key_);
    SetReadPath(scratch_);
  }
  ~DeferredRasterDataset() override {
    try {
      Commit();
    } catch (...) {
    }
  }
  std::shared_ptr<const engine::Node> EngineNode(int32_t band) override {
    if (committed_) return FileRasterDataset::EngineNode(band);
    FileRasterDataset::Flush();
    return engine::MakeFileSource(scratch_, band);
  }
  void Flush() override { Commit(); }
  void CommitPending() override { Commit(); }
  // Deleted through itself before the commit: the cells are dropped. The
  // final format is not written first only to be deleted (the registry
  // commits a path's work before any delete in its folder).
  bool CanDelete() const override {
    if (committed_) return FileRasterDataset::CanDelete();
    return os::PathExists(FullPath()) && Workspace()->CanDeleteDataset(*this);
  }
  void Delete() override {
    if (!committed_) {
      // (The readers first: a Stop heard while they take their cells off
      // the scratch file leaves the dataset as it was.)
      DatasetRegistry::Instance().CommitReaders(scratch_);
      committed_ = true;
      std::error_code ec;
      std::filesystem::remove(scratch_, ec);
    }
    FileRasterDataset::Delete();
  }
  // Rows written from the top down, the whole width at a time (as a tool
  // writes its result), leave the scratch file's cache as their block rows
  // fill: kept, they would fill GDAL's cache with a copy of the raster that
  // the commit only reads back once.
  void WriteBlock(int32_t band, int32_t x0, int32_t y0, int32_t w, int32_t h, const double* values,
                  const uint8_t* valid) override {
    FileRasterDataset::WriteBlock(band, x0, y0, w, h, values, valid);  // (refuses a band it has not)
    if (rowsInOrder_.size() != static_cast<size_t>(BandCount())) rowsInOrder_.assign(BandCount(), 0);
    int32_t& next = rowsInOrder_[static_cast<size_t>(band)];
    if (x0 != 0 || w < Grid().cols || y0 > next || y0 + h <= next) return;
    next = std::min(Grid().rows, y0 + h);
    DropBlockRowsAbove(band, next);
  }

 private:
  void Commit() {
    if (committed_) return;
    committed_ = true;
    FileRasterDataset::Flush();
    std::string finalPath = FullPath();
    std::string folder = FolderOf(finalPath);
    // Drop the reservation and write the final dataset from the scratch file.
    if (os::IsDirectory(finalPath))
      os::DeleteTree(finalPath);
    else if (os::PathExists(finalPath))
      os::DeleteFile(finalPath);
    auto source = OpenRasterFile(nullptr, Name(), scratch_);
    std::vector<BandSource> bands;
    for (int32_t i = 0; i < source->BandCount(); ++i) bands.push_back({source, i});
    SaveBands(bands, std::nullopt, Name(), Workspace(), key_);
  }
  std::string scratch_;
  std::string key_;
  bool committed_ = false;
  // Per band: the rows from the top written whole so far.
  std::vector<int32_t> rowsInOrder_;
};

}  // namespace

std::vector<std::pair<std::string, int32_t>> RasterFolderWorkspace::ListDatasets() {
  std::vector<std::pair<std::string, int32_t>> out;
  for (const auto& entry : os::ListEntries(path_)) {
    std::string full = JoinPath(path_, entry);
    if (os::IsDirectory(full)) {
      if (IEquals(entry, "info")) continue;
      if (grid::IsGridDirectory(full) || os::PathExists(JoinPath(full, grid::kPendingMarker)))
        out.emplace_back(entry, dataset_type::RasterDataset);
      continue;
    }
    if (IsRasterFile(path_, entry)) out.emplace_back(entry, dataset_type::RasterDataset);
  }
  return out;
}

std::shared_ptr<Dataset> RasterFolderWorkspace::OpenDataset(int32_t, const std::string& name) {
  return OpenRasterDataset(name);
}

std::string RasterFolderWorkspace::DatasetCategory(int32_t) const { return "Raster Dataset"; }

std::shared_ptr<RasterDataset> RasterFolderWorkspace::OpenRasterDataset(const std::string& name) {
  std::string path = JoinPath(path_, name);
  // A subdataset of a file of this folder, named as GDAL names it with the
  // file's name alone (NETCDF:"file.nc":tas): GDAL opens it by that name,
  // the file named from the folder.
  if (!os::PathExists(path))
    if (const auto sub = ParseSubdatasetName(name, path_)) path = sub->WithFile(JoinPath(path_, sub->file));
  DatasetRegistry::Instance().CommitPath(path);
  if (name.empty() || (!os::PathExists(path) && !ParseSubdatasetName(path)) ||
      (os::IsDirectory(path) && !grid::IsGridDirectory(path)))
    throw Error(err::NotFound, ClassName(), "Raster dataset '" + name + "' not found in '" + path_ + "'");
  return OpenRasterFile(shared_from_this(), name, path);
}

bool RasterFolderWorkspace::CanDeleteDataset(const Dataset& dataset) {
  if (auto* r = dynamic_cast<const RasterDataset*>(&dataset); r && r->IsTemporary()) return true;
  if (access(path_.c_str(), W_OK) != 0) return false;
  if (access(dataset.FullPath().c_str(), W_OK) != 0) return false;
  return true;
}

void RasterFolderWorkspace::DeleteDataset(Dataset& dataset) {
  DatasetRegistry::Instance().CommitPath(dataset.FullPath());
  DatasetRegistry::Instance().CommitReaders(dataset.FullPath());
  std::string path = dataset.FullPath();
  if (os::IsDirectory(path)) {
    grid::DeleteGrid(path_, dataset.Name());
    return;
  }
  CplCapture capture;
  GDALDriverH driver = GDALIdentifyDriver(path.c_str(), nullptr);
  if (!driver || GDALDeleteDataset(driver, path.c_str()) != CE_None) {
    if (os::PathExists(path)) os::DeleteFile(path);
  }
  for (const char* side : {".aux.xml", ".ovr", ".tfw", ".wld", ".xml"})
    if (os::PathExists(path + side)) os::DeleteFile(path + side);
  for (const char* world : {"tfw", "jgw", "j2w", "wld"}) {
    std::string w = JoinPath(path_, StemOf(dataset.Name()) + "." + world);
    if (os::PathExists(w)) os::DeleteFile(w);
  }
}

void RasterFolderWorkspace::RenameDataset(Dataset& dataset, const std::string& newName) {
  DatasetRegistry::Instance().CommitPath(dataset.FullPath());
  DatasetRegistry::Instance().CommitReaders(dataset.FullPath());
  std::string from = dataset.FullPath();
  std::string to = JoinPath(path_, newName);
  if (os::PathExists(to))
    throw Error(err::AlreadyExists, ClassName(), "Dataset '" + newName + "' already exists in '" + path_ + "'");
  if (os::IsDirectory(from)) {
    os::Rename(from, to);
    for (const char* side : {".aux.xml", ".clr"})
      if (os::PathExists(from + side)) os::Rename(from + side, to + side);
    return;
  }
  CplCapture capture;
  GDALDriverH driver = GDALIdentifyDriver(from.c_str(), nullptr);
  if (!driver || GDALRenameDataset(driver, to.c_str(), from.c_str()) != CE_None)
    ThrowError(err::WriteFailed, ClassName(), "Cannot rename '" + dataset.Name() + "'", &capture);
}

std::shared_ptr<RasterDataset> RasterFolderWorkspace::CreateRasterDataset(
    const std::string& name, const std::string& formatKey, const Point& originLowerLeft, int32_t cols, int32_t rows,
    double cellX, double cellY, int32_t bandCount, int32_t pixelType, const std::shared_ptr<SpatialReference>& sr,
    bool permanent) {
  EnsureGdal();
  if (!permanent && path_ != SessionTempWorkspace()->PathName())
    return SessionTempWorkspace()->CreateRasterDataset(name, formatKey, originLowerLeft, cols, rows, cellX, cellY,
                                                       bandCount, pixelType, sr, true);
  int32_t type = NormalisePixelType(pixelType);
  if (cols <= 0 || rows <= 0 || bandCount <= 0 || !(cellX > 0) || !(cellY > 0))
    throw Error(err::InvalidArgument, ClassName(), "Invalid raster size or cell size");
  CheckSaveTarget(path_, name, formatKey, type);
  RasterGrid g;
  g.xMin = originLowerLeft.X();
  g.yMax = originLowerLeft.Y() + rows * cellY;
  g.cellX = cellX;
  g.cellY = cellY;
  g.cols = cols;
  g.rows = rows;
  std::string path = JoinPath(path_, name);
  double nd = DefaultNoDataFor(type);
  auto create = [&](const char* driverName, const std::string& target, std::vector<std::string> options) {
    CplCapture capture;
    NewGdalRaster raster;
    raster.driver = driverName;
    raster.path = target;
    raster.cols = cols;
    raster.rows = rows;
    raster.bands = bandCount;
    raster.gdalType = GdalTypeOf(type);
    raster.options = std::move(options);
    raster.xMin = g.xMin;
    raster.yMax = g.yMax;
    raster.cellX = cellX;
    raster.cellY = cellY;
    raster.sr = sr ? &sr->Ogr() : nullptr;
    raster.noData.assign(static_cast<size_t>(bandCount), nd);
    GDALDataset* ds = nullptr;
    try {
      ds = CreateGdalDataset(raster, capture, ClassName(), "Cannot create '" + target + "'");
    } catch (...) {
      // A driver that fails to write the header or the first cells (a
      // full disk) leaves the file begun: nothing stays under its name.
      DiscardPartial(driverName, target);
      throw;
    }
    // GeoTIFF reads a block never written as NoData and writes it so at
    // closing; filling it first would compress every block twice.
    if (std::string(driverName) != "GTiff")
      for (int k = 1; k <= bandCount; ++k)
        if (ds->GetRasterBand(k)->Fill(nd) != CE_None) {
          GDALClose(ds);
          DiscardPartial(driverName, target);
          ThrowError(err::WriteFailed, ClassName(), "Cannot create '" + target + "'", &capture);
        }
    return ds;
  };
  if (formatKey == "TIFF" || formatKey == "IMAGINE Image") {
    // Tiles are compressed independently: all workers share the deflate
    // work (most of the time a tool spends writing) without changing a
    // byte of any tile.
    GDALDataset* ds = formatKey == "TIFF" ? create("GTiff", path,
                                                   {"TILED=YES", "COMPRESS=DEFLATE", "BIGTIFF=IF_SAFER",
                                                    "NUM_THREADS=" + std::to_string(GdalCompressionThreads())})
                                          : create("HFA", path, {});
    auto out = std::make_shared<FileRasterDataset>(shared_from_this(), name, path, ds, true);
    return out;
  }
  // Deferred formats: reserve the name, write to a scratch GTiff.
  if (formatKey == "GRID") {
    os::CreateFolder(path);
    os::WriteFileAtomic(JoinPath(path, grid::kPendingMarker), "");
  } else {
    os::WriteFileAtomic(path, "");
  }
  static std::atomic<int> serial{0};
  std::string scratch = JoinPath(SessionTempWorkspace()->PathName(), "new_" + std::to_string(++serial) + ".tif");
  GDALDataset* ds = nullptr;
  try {
    ds = create("GTiff", scratch, {"TILED=YES", "BIGTIFF=IF_SAFER"});
  } catch (...) {
    // The name reserved for the dataset is given back.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    throw;
  }
  auto out = std::make_shared<DeferredRasterDataset>(shared_from_this(), name, path, scratch, ds, formatKey);
  DatasetRegistry::Instance().Register(path, out);
  return out;
}

}  // namespace host
