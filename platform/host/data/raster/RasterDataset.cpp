/*
 * Gives rasters one interface over two kinds of storage: a file behind a GDAL handle, and an
 * engine node whose cells are computed when they are read. Both hand out cells as doubles with a
 * validity byte each, by window (ReadBlock) or by whole rows (StreamRows). An engine result stays
 * unevaluated until cells are asked for; Materialise turns it for good into a temporary GeoTIFF,
 * after which its reads go to that file. Work that depends on a source file is registered with
 * DatasetRegistry, so that it can be settled before that file changes.
 */
#include "platform/host/data/raster/RasterDataset.h"

#include <gdal_priv.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/host/data/DatasetRegistry.h"
#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/raster/KnownStatistics.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterFile.h"
#include "platform/host/data/raster/SubdatasetNames.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/Source.h"
#include "platform/os/Files.h"

namespace host {

// --- the public face ----------------------------------------------------------

RasterDataset::RasterDataset(std::shared_ptr<host::Workspace> workspace, std::string name, std::string fullPath)
    : Dataset(std::move(workspace), std::move(name), dataset_type::RasterDataset, std::move(fullPath)) {}

RasterDataset::~RasterDataset() = default;

std::shared_ptr<RasterBand> RasterDataset::Item(int32_t index) {
  if (index < 0 || index >= BandCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  // The list holds weak pointers: a band owns its dataset, so strong ones here would keep both
  // alive for ever. Callers that ask for the same index share one band while any of them holds it.
  if (bands_.size() < static_cast<size_t>(BandCount())) bands_.resize(BandCount());
  auto band = bands_[index].lock();
  if (!band) {
    band = std::make_shared<RasterBand>(shared_from_this(), index);
    bands_[index] = band;
  }
  return band;
}

std::shared_ptr<host::Raster> RasterDataset::CreateDefaultRaster() {
  return std::make_shared<host::Raster>(shared_from_this());
}

void RasterDataset::PixelToMap(int32_t col, int32_t row, double& x, double& y) const {
  const auto& g = Grid();
  // The half cell gives the centre: with xMin 100, yMax 200 and cells of 10, column 0 and row 0
  // map to (105, 195). Rows count downwards from yMax.
  x = g.xMin + (col + 0.5) * g.cellX;
  y = g.yMax - (row + 0.5) * g.cellY;
}

void RasterDataset::MapToPixel(double x, double y, int32_t& col, int32_t& row) const {
  const auto& g = Grid();
  // Rounds down rather than towards zero, so a point left of the grid does not land in column 0:
  // with xMin 100 and cells of 10, x = 95 gives -1. The result is not limited to the grid; callers
  // must check it.
  col = static_cast<int32_t>(std::floor((x - g.xMin) / g.cellX));
  row = static_cast<int32_t>(std::floor((g.yMax - y) / g.cellY));
}

void RasterDataset::SetBandNoData(int32_t, double) {
  throw Error(err::ReadOnly, ClassName(), "'" + Name() + "' is read-only");
}

void RasterDataset::WriteBlock(int32_t, int32_t, int32_t, int32_t, int32_t, const double*, const uint8_t*) {
  throw Error(err::ReadOnly, ClassName(), "'" + Name() + "' is read-only");
}

void RasterDataset::StreamRows(int32_t band, const std::function<PreparedRows(const engine::TilePtr& rows)>& prepare,
                               const std::function<void(PreparedRows& rows)>& inOrder) {
  const auto& g = Grid();
  constexpr int32_t kStep = 64;
  // One tile serves the whole loop, so prepare and inOrder run in turn on the calling thread, and
  // neither may count on the tile's cells after inOrder returns. A grid of 150 rows goes out as
  // rows 0-64, 64-128 and 128-150, each end excluded.
  auto rows = std::make_shared<engine::Tile>();
  for (int32_t r = 0; r < g.rows; r += kStep) {
    rows->Resize(r, std::min(g.rows, r + kStep), g.cols);
    ReadBlock(band, 0, r, g.cols, rows->Rows(), rows->values.data(), rows->valid.data());
    PreparedRows prepared = prepare(rows);
    inOrder(prepared);
  }  // (each step is done with before the next one is read into the same tile)
}

std::optional<StatsResult> RasterDataset::KnownStatistics(int32_t band) {
  // A temporary dataset is not looked up by its path; its statistics come from a pass or from the
  // engine result that wrote it.
  if (IsTemporary()) return std::nullopt;
  return RecallStatistics(Path(), band);
}

std::string RasterDataset::FileOfCells() const { return IsTemporary() ? "" : Path(); }

double DefaultNoDataFor(int32_t pixelType) {
  // The integer cases take a value at the end of the type's range, which is then lost to real
  // cells: a U8 band with this NoData keeps 0 to 254. A type not listed gets the float value.
  switch (NormalisePixelType(pixelType)) {
    case pixel_type::U8:
      return 255;
    case pixel_type::U16:
      return 65535;
    case pixel_type::S16:
      return -32768;
    case pixel_type::U32:
      return 4294967295.0;
    case pixel_type::S32:
      return engine::kIntNoData;
    default:
      return engine::kFloatNoData;
  }
}

// --- GDAL files ---------------------------------------------------------------

RasterGrid GridOfGdal(GDALDataset& dataset, const std::string& path) {
  RasterGrid g;
  g.cols = dataset.GetRasterXSize();
  g.rows = dataset.GetRasterYSize();
  double gt[6];
  if (dataset.GetGeoTransform(gt) == CE_None) {
    // The grid has no place for rotation: the two skew terms must be zero and the row step
    // negative, meaning that row 0 is the northernmost. The step is then kept as a positive cellY,
    // which the arithmetic elsewhere relies on.
    if (gt[2] != 0 || gt[4] != 0 || gt[5] >= 0)
      throw Error(err::CannotOpen, "RasterDataset", "Cannot open '" + path + "' as a north-up raster dataset");
    g.xMin = gt[0];
    g.cellX = gt[1];
    g.yMax = gt[3];
    g.cellY = -gt[5];
  } else {
    // Without a geotransform a cell is one unit and the lower left corner is the origin: in a file
    // of 100 rows, the centre of row 0 lies at y = 99.5.
    g.xMin = 0;
    g.cellX = 1;
    g.yMax = g.rows;
    g.cellY = 1;
  }
  g.sr = MakeSpatialReference(dataset.GetSpatialRef());
  return g;
}

FileRasterDataset::FileRasterDataset(std::shared_ptr<host::Workspace> workspace, std::string name, std::string path,
                                     GDALDataset* dataset, bool writable, bool temporary)
    : RasterDataset(std::move(workspace), std::move(name), std::move(path)),
      dataset_(dataset),
      writable_(writable),
      temporary_(temporary) {
  // The dataset owns the handle once this constructor has finished. If it throws, as GridOfGdal
  // may, the destructor does not run and the handle is still the caller's to close.
  format_ = RasterFormat::KeyOfDriver(dataset_->GetDriver() ? dataset_->GetDriver()->GetDescription() : "");
  grid_ = GridOfGdal(*dataset_, FullPath());
  // Records which file stood at the path on opening; FileReplaced compares against it, and engine
  // sources are given it too.
  identity_ = os::IdentityOf(FullPath());
}

FileRasterDataset::~FileRasterDataset() {
  CplCapture quiet;
  GDALClose(dataset_);
}

int32_t FileRasterDataset::BandCount() const { return dataset_->GetRasterCount(); }

int32_t FileRasterDataset::BandPixelType(int32_t band) const {
  return PixelTypeOfGdal(dataset_->GetRasterBand(band + 1)->GetRasterDataType());
}

std::optional<double> FileRasterDataset::BandNoData(int32_t band) const {
  int has = 0;
  double v = dataset_->GetRasterBand(band + 1)->GetNoDataValue(&has);
  if (!has) return std::nullopt;
  return v;
}

void FileRasterDataset::SetBandNoData(int32_t band, double value) {
  // The base method throws, so no return is needed after it; WriteBlock uses the same form.
  if (!writable_) RasterDataset::SetBandNoData(band, value);
  CplCapture capture;
  if (dataset_->GetRasterBand(band + 1)->SetNoDataValue(value) != CE_None)
    ThrowError(err::WriteFailed, ClassName(), "Cannot set the NoData value of '" + Name() + "'", &capture);
}

std::string FileRasterDataset::BandDescription(int32_t band) const {
  return dataset_->GetRasterBand(band + 1)->GetDescription();
}

void FileRasterDataset::ReadBlock(int32_t band, int32_t x0, int32_t y0, int32_t w, int32_t h, double* values,
                                  uint8_t* valid) {
  if (band < 0 || band >= BandCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  auto nodata = BandNoData(band);
  // Cells that are not valid get the band's NoData, or 0 when it has none. In that case a 0 in
  // values says nothing by itself: the valid array decides.
  double fill = nodata ? *nodata : 0.0;
  size_t n = static_cast<size_t>(w) * h;
  // The window may reach beyond the grid on any side. The part inside is read, the rest stays fill
  // and invalid: x0 = -1 with w = 4 reads columns 0 to 2.
  int32_t cx0 = std::max(0, x0), cy0 = std::max(0, y0);
  int32_t cx1 = std::min(grid_.cols, x0 + w), cy1 = std::min(grid_.rows, y0 + h);
  // A window inside the grid (every read of whole rows) is read straight
  // into the caller's buffers: no scratch copy to allocate and fill.
  const bool inside = cx0 == x0 && cy0 == y0 && cx1 == x0 + w && cy1 == y0 + h;
  if (!inside) {
    std::fill(values, values + n, fill);
    std::memset(valid, 0, n);
  }
  if (cx0 >= cx1 || cy0 >= cy1) return;
  int32_t cw = cx1 - cx0, ch = cy1 - cy0;
  std::vector<double> scratch;
  std::vector<uint8_t> scratchMask;
  if (!inside) {
    scratch.resize(static_cast<size_t>(cw) * ch);
    scratchMask.resize(scratch.size());
  }
  double* buffer = inside ? values : scratch.data();
  uint8_t* mask = inside ? valid : scratchMask.data();
  GDALRasterBand* b = dataset_->GetRasterBand(band + 1);
  CplCapture capture;
  // A damaged file can make GDAL report a failure and still return cells
  // (zeros or garbage): any failure it reports fails the read.
  if (b->RasterIO(GF_Read, cx0, cy0, cw, ch, buffer, cw, ch, GDT_Float64, 0, 0, nullptr) != CE_None ||
      capture.HadFailure())
    ThrowError(err::CannotOpen, ClassName(), "Cannot read '" + Name() + "'", &capture);
  // The mask band is read when it tells something of its own, such as a per-dataset mask or an
  // alpha band. For an all-valid band or one whose mask comes from NoData, ones are enough,
  // because the NoData test is made below.
  int flags = b->GetMaskFlags();
  if (!(flags & GMF_ALL_VALID) && !(flags & GMF_NODATA)) {
    if (b->GetMaskBand()->RasterIO(GF_Read, cx0, cy0, cw, ch, mask, cw, ch, GDT_Byte, 0, 0, nullptr) != CE_None ||
        capture.HadFailure())
      ThrowError(err::CannotOpen, ClassName(), "Cannot read the mask of '" + Name() + "'", &capture);
  } else {
    std::memset(mask, 1, static_cast<size_t>(cw) * ch);
  }
  // A cell GDAL gives is valid unless masked, NaN or NoData (compared in
  // the band's own type for a float band); tested without a branch.
  const bool isFloat32 = b->GetRasterDataType() == GDT_Float32;
  const bool hasNoData = nodata.has_value();
  const float noDataFloat = isFloat32 ? static_cast<float>(fill) : 0.0f;
  const auto isValid = [&](double v, uint8_t m) {
    // A NoData of 0.1 is not equal to the float nearest to it once that is widened to double, so a
    // float band is compared as floats. NaN fails v == v, which also covers a NoData that is
    // itself NaN.
    const bool isNoData = isFloat32 ? static_cast<float>(v) == noDataFloat : v == fill;
    return m != 0 && v == v && !(hasNoData && isNoData);
  };
  if (inside) {
    // The cells in place, in one loop.
    const size_t cells = static_cast<size_t>(cw) * ch;
    for (size_t i = 0; i < cells; ++i) {
      const double v = buffer[i];
      const bool ok = isValid(v, mask[i]);
      values[i] = ok ? v : fill;
      valid[i] = ok ? 1 : 0;
    }
    return;
  }
  for (int32_t r = 0; r < ch; ++r) {
    for (int32_t c = 0; c < cw; ++c) {
      const size_t i = static_cast<size_t>(r) * cw + c;
      const double v = buffer[i];
      const bool ok = isValid(v, mask[i]);
      // Shifts from the clipped window back to the caller's: with x0 = -1 and y0 = 0, the first
      // cell read (r = 0, c = 0) goes to position 1, leaving position 0 as filled before.
      const size_t o = static_cast<size_t>(cy0 - y0 + r) * w + (cx0 - x0 + c);
      values[o] = ok ? v : fill;
      valid[o] = ok ? 1 : 0;
    }
  }
}

void FileRasterDataset::StreamRows(int32_t band,
                                   const std::function<PreparedRows(const engine::TilePtr& rows)>& prepare,
                                   const std::function<void(PreparedRows& rows)>& inOrder) {
  // Dropping blocks is kept to handles opened for reading: flushing a changed block early would
  // decide when it is written.
  if (writable_ || metadataUpdate_) return RasterDataset::StreamRows(band, prepare, inOrder);
  // (A changed block of a writable handle is written as GDAL chooses; this
  // one has none.)
  int32_t end = 0;
  // Wraps the base loop so that GDAL's cached blocks go as soon as their rows are used. It relies
  // on prepare and inOrder alternating: end is set in the one and read in the other.
  RasterDataset::StreamRows(
      band,
      [&](const engine::TilePtr& rows) {
        end = rows->r1;
        return prepare(rows);
      },
      [&](PreparedRows& rows) {
        inOrder(rows);
        DropBlockRowsAbove(band, end);
      });
}

void FileRasterDataset::DropBlockRowsAbove(int32_t band, int32_t row) {
  if (band < 0 || band >= BandCount()) return;
  // One counter for each band holds how many rows of blocks have been dropped, so a call goes on
  // from where the one before stopped.
  if (droppedBlockRows_.size() != static_cast<size_t>(BandCount())) droppedBlockRows_.assign(BandCount(), 0);
  GDALRasterBand* b = dataset_->GetRasterBand(band + 1);
  int blockX = 0, blockY = 0;
  b->GetBlockSize(&blockX, &blockY);
  if (blockX <= 0 || blockY <= 0) return;
  const int32_t across = (grid_.cols + blockX - 1) / blockX;
  // A row of blocks that is partly read must stay cached for the next step: with blocks 256 high,
  // row 320 allows one to go. At the end of the grid the count is rounded up, so 600 rows give all
  // 3, the short last one included.
  const int32_t above = row >= grid_.rows ? (grid_.rows + blockY - 1) / blockY : row / blockY;
  int32_t& dropped = droppedBlockRows_[static_cast<size_t>(band)];
  CplCapture capture;
  for (; dropped < above; ++dropped)
    for (int32_t x = 0; x < across; ++x)
      if (b->FlushBlock(x, dropped, TRUE) != CE_None)
        ThrowError(err::WriteFailed, ClassName(), "Cannot write '" + Name() + "'", &capture);
}

void FileRasterDataset::WriteBlock(int32_t band, int32_t x0, int32_t y0, int32_t w, int32_t h, const double* values,
                                   const uint8_t* valid) {
  if (!writable_) RasterDataset::WriteBlock(band, x0, y0, w, h, values, valid);
  if (band < 0 || band >= BandCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  // Results that still read this file must take what they need from its present cells, so their
  // pending work runs before the first cell changes.
  DatasetRegistry::Instance().CommitReaders(FullPath());
  auto nodata = BandNoData(band);
  int32_t cx0 = std::max(0, x0), cy0 = std::max(0, y0);
  int32_t cx1 = std::min(grid_.cols, x0 + w), cy1 = std::min(grid_.rows, y0 + h);
  // Cells outside the grid are left out without an error, and a window wholly outside writes
  // nothing.
  if (cx0 >= cx1 || cy0 >= cy1) return;
  int32_t cw = cx1 - cx0, ch = cy1 - cy0;
  GDALRasterBand* target = dataset_->GetRasterBand(band + 1);
  // A float band gets floats: the same rounding to the nearest float that
  // GDAL's conversion makes, at a fraction of its cost, and half the copy.
  auto write = [&](auto* buffer, GDALDataType type) {
    using Cell = std::remove_pointer_t<decltype(buffer)>;
    for (int32_t r = 0; r < ch; ++r)
      for (int32_t c = 0; c < cw; ++c) {
        size_t i = static_cast<size_t>(cy0 - y0 + r) * w + (cx0 - x0 + c);
        // A null valid array means that every cell is valid. The exception for a missing NoData
        // value comes while the buffer is being filled, so nothing of this block has reached GDAL
        // by then.
        if (valid && !valid[i]) {
          if (!nodata) throw Error(err::InvalidArgument, ClassName(), "The band has no NoData value for invalid cells");
          buffer[static_cast<size_t>(r) * cw + c] = static_cast<Cell>(*nodata);
        } else {
          buffer[static_cast<size_t>(r) * cw + c] = static_cast<Cell>(values[i]);
        }
      }
    CplCapture capture;
    if (target->RasterIO(GF_Write, cx0, cy0, cw, ch, buffer, cw, ch, type, 0, 0, nullptr) != CE_None)
      ThrowError(err::WriteFailed, ClassName(), "Cannot write '" + Name() + "'", &capture);
  };
  // Every cell is set: no zeroing first.
  const size_t cells = static_cast<size_t>(cw) * ch;
  // The unnamed array lives until the end of the full expression, and so through the whole call of
  // write that uses its pointer. Bands of other types go as doubles and are converted by GDAL.
  if (target->GetRasterDataType() == GDT_Float32)
    write(std::make_unique_for_overwrite<float[]>(cells).get(), GDT_Float32);
  else
    write(std::make_unique_for_overwrite<double[]>(cells).get(), GDT_Float64);
}

bool FileRasterDataset::FileReplaced() const {
  // Answers true only when both identities are known and differ: a file that could not be
  // identified on opening, or cannot be now, does not count as replaced.
  if (!identity_) return false;
  const auto now = os::IdentityOf(FullPath());
  return now && *now != *identity_;
}

std::shared_ptr<const engine::Node> FileRasterDataset::EngineNode(int32_t band) {
  // The engine source is made from the path, not from this handle, so blocks still held here must
  // reach the file first.
  Flush();
  return engine::MakeFileSource(FullPath(), band, identity_);
}

void* FileRasterDataset::GdalUpdateHandle() {
  // Other formats keep the handle they have.
  if (writable_ || metadataUpdate_ || format_ != "IMAGINE Image") return dataset_;
  // HFA keeps statistics and tables in the file itself.
  CplCapture capture;
  // The new handle is opened before the old one is closed, so a file that cannot be updated leaves
  // the dataset usable as it was. On success the old handle is gone, along with band pointers
  // taken from it.
  GDALDataset* update = GDALDataset::Open(FullPath().c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE);
  if (!update) return dataset_;
  GDALClose(dataset_);
  dataset_ = update;
  metadataUpdate_ = true;
  return dataset_;
}

void FileRasterDataset::Flush() {
  CplCapture capture;
  // A read-only handle may still have metadata to save, so it is flushed too, but it is not closed
  // and reopened.
  dataset_->FlushCache(false);
  if (!writable_ && !metadataUpdate_) return;
  // Other handles (engine workers, a commit) only see a new file's blocks
  // (and HFA's statistics and tables) once its directory is written: close
  // and reopen for further writes.
  std::string path = readPath_.empty() ? FullPath() : readPath_;
  // Closing is where GDAL may do its last writes, so the capture opened above must still be active
  // here. Band pointers taken before this line are dead afterwards.
  GDALClose(dataset_);
  // What the close could not write (a full disk) is lost.
  const bool lost = capture.HadFailure() || capture.HadSidecarFailure();
  dataset_ = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE);
  if (!dataset_) {
    dataset_ = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    metadataUpdate_ = false;
  }
  if (!dataset_) ThrowError(err::WriteFailed, ClassName(), "Cannot reopen '" + path + "'", &capture);
  // Thrown after the reopening, so the dataset is left with a live handle even when data was lost.
  if (lost) ThrowError(err::WriteFailed, ClassName(), "Cannot write '" + path + "'", &capture);
}

namespace {

std::string NoBandsOfItsOwn(const std::string& path) {
  const auto subdatasets = SubdatasetsOf(path);
  std::string text = "Cannot open '" + path + "' as a raster dataset: it has no bands of its own";
  if (subdatasets.empty()) return text;
  text += " but holds " + std::to_string(subdatasets.size()) + " subdataset" + (subdatasets.size() > 1 ? "s" : "") +
          ", each a raster named as GDAL names it:";
  constexpr size_t kMostNamed = 20;
  // With 23 subdatasets the text names the first 20, each followed by a comma, and ends with "and
  // 3 more".
  for (size_t k = 0; k < subdatasets.size() && k < kMostNamed; ++k)
    text += " " + subdatasets[k].first + (subdatasets[k].second.empty() ? "" : " (" + subdatasets[k].second + ")") +
            (k + 1 < subdatasets.size() ? "," : "");
  if (subdatasets.size() > kMostNamed) text += " and " + std::to_string(subdatasets.size() - kMostNamed) + " more";
  return text + "; give one of those names in place of the file";
}

}  // namespace

std::shared_ptr<RasterDataset> OpenRasterFile(const std::shared_ptr<host::Workspace>& workspace,
                                              const std::string& name, const std::string& path, bool update) {
  EnsureGdal();
  // Work still pending for this path is settled before the file is looked at, and for an update
  // also the work of those that read it.
  DatasetRegistry::Instance().CommitPath(path);
  if (update) DatasetRegistry::Instance().CommitReaders(path);
  // GDAL would block on a FIFO and read a device without end: only files and
  // (grid) directories go to it, and the subdatasets of files.
  const auto sub = os::PathExists(path) ? std::nullopt : ParseSubdatasetName(path);
  // An existing path is taken as it is, even if it looks like a subdataset name. For a real
  // subdataset name the checks are made on the file inside it, while GDAL is given the whole name.
  const std::string file = sub ? sub->file : path;
  if (!os::IsRegularFile(file) && !os::IsDirectory(file))
    throw Error(err::CannotOpen, "RasterDataset",
                "Cannot open '" + path + "' as a raster dataset: it is not a regular file or a folder");
  // Nor the files GDAL reads with it (its .aux.xml, world file, a GRID's tiles).
  if (const std::string companion = os::NonFileCompanion(file); !companion.empty())
    throw Error(err::CannotOpen, "RasterDataset",
                "Cannot open '" + path + "' as a raster dataset: '" + companion + "', which is read with it, is " +
                    os::NonFileKind(companion) + ", not a regular file");
  CplCapture capture;
  GDALDataset* ds = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | (update ? GDAL_OF_UPDATE : GDAL_OF_READONLY));
  if (!ds) ThrowError(err::CannotOpen, "RasterDataset", "Cannot open '" + path + "' as a raster dataset", &capture);
  if (ds->GetRasterCount() == 0) {
    // A container of rasters (a netCDF file of several variables): no tool
    // can read it, each of its subdatasets is a raster of its own.
    GDALClose(ds);
    throw Error(err::CannotOpen, "RasterDataset", NoBandsOfItsOwn(path));
  }
  // The constructor reads the grid and can refuse it, for instance when it is rotated. The handle
  // has no owner at that point and is closed here.
  try {
    return std::make_shared<FileRasterDataset>(workspace, name, path, ds, update);
  } catch (...) {
    GDALClose(ds);
    throw;
  }
}

// --- engine results -----------------------------------------------------------

EngineRasterDataset::EngineRasterDataset(std::shared_ptr<const engine::Node> node, std::string name)
    : RasterDataset(SessionTempWorkspace(), name, JoinPath(SessionTempWorkspace()->PathName(), name)),
      node_(std::move(node)) {
  const auto& s = node_->Grid();
  grid_.xMin = s.XMin;
  grid_.yMax = s.YMax;
  grid_.cellX = s.cx;
  grid_.cellY = s.cy;
  grid_.cols = s.cols;
  grid_.rows = s.rows;
  grid_.sr = SpatialReferenceFromWkt(s.SR);
  // At least 1, because ReadBlock divides by it.
  stripRows_ = std::max(1, engine::StripRows(node_));
}

EngineRasterDataset::~EngineRasterDataset() = default;

const engine::Tile& EngineRasterDataset::StripTile(int32_t index) {
  // Keeps the four strips used last, newest in front. The reference returned stays good until
  // later calls push that strip out, so a caller must not hold it across other strips.
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->first == index) {
      cache_.splice(cache_.begin(), cache_, it);
      return *cache_.front().second;
    }
  }
  // The last strip can be shorter: with strips of 64 rows in a grid of 150, index 2 covers rows
  // 128 to 150, the end excluded.
  int32_t r0 = index * stripRows_, r1 = std::min(grid_.rows, r0 + stripRows_);
  auto tile = std::make_shared<engine::Tile>(engine::EvaluateTile(node_, r0, r1));
  evaluatedRows_ += r1 - r0;
  cache_.emplace_front(index, tile);
  if (cache_.size() > 4) cache_.pop_back();
  return *tile;
}

namespace {

// Lets an engine result's kept state go before a file it reads changes.
class KeptStateDropped final : public PendingWork {
 public:
  // Refers to members of the dataset that creates it, and locks that dataset's mutex, so that the
  // state is not dropped while TakeKeptFor is moving it out.
  KeptStateDropped(std::mutex& mu, std::shared_ptr<engine::KeptBetweenEvaluations>& kept) : mu_(mu), kept_(kept) {}
  void CommitPending() override {
    std::lock_guard lock(mu_);
    kept_.reset();
  }

 private:
  std::mutex& mu_;
  std::shared_ptr<engine::KeptBetweenEvaluations>& kept_;
};

}  // namespace

std::shared_ptr<engine::KeptBetweenEvaluations> EngineRasterDataset::TakeKeptFor(int32_t y0) {
  // Registered once, at the first direct read, for each file the node reads.
  if (!dropKept_) {
    dropKept_ = std::make_shared<KeptStateDropped>(keptMu_, kept_);
    for (const auto& file : engine::FilesRead(node_)) DatasetRegistry::Instance().RegisterReader(file, dropKept_);
  }
  std::lock_guard lock(keptMu_);
  auto kept = std::move(kept_);
  // The kept state fits only a read that starts where the last one ended. After rows 0 to 128,
  // keptFrom_ is 128: a read from 128 carries on with it, a read from 0 starts with a new one.
  if (!kept || keptFrom_ != y0) kept = engine::KeepBetweenEvaluations();
  // No direct read starts at -1, so the state now handed out cannot be matched again until a
  // finished read stores it.
  keptFrom_ = -1;
  return kept;
}

void EngineRasterDataset::ReadBlock(int32_t band, int32_t x0, int32_t y0, int32_t w, int32_t h, double* values,
                                    uint8_t* valid) {
  if (band != 0) throw Error(err::SubscriptOutOfRange, ClassName());
  // Once written out, the result is read from its file and the engine is not asked again.
  if (materialised_) return materialised_->ReadBlock(0, x0, y0, w, h, values, valid);
  double fill = node_->NoData();
  size_t n = static_cast<size_t>(w) * h;
  // A read of whole rows, as many as the engine's smallest strip or more, is
  // evaluated by all workers straight into the caller's buffers: no strip is
  // copied into the cache and out of it again, and only rows below the grid
  // are filled. Its strips are the node's own, as tall as the tiles of its
  // files, so no tile is read again for each of several thinner strips.
  constexpr int32_t kDirectReadRows = 64;
  if (!node_->IsScalar() && x0 == 0 && w == grid_.cols && h >= kDirectReadRows && y0 >= 0 && y0 < grid_.rows) {
    // The row test above counts the rows asked for, not those in the grid: 100 rows from row 950
    // of a 1000-row grid are evaluated directly, 50 into the start of the buffers, and the other
    // 50 filled.
    const int32_t r1 = std::min(grid_.rows, y0 + h);
    const size_t inside = static_cast<size_t>(r1 - y0) * static_cast<size_t>(w);
    std::fill(values + inside, values + n, fill);
    std::memset(valid + inside, 0, n - inside);
    const auto kept = TakeKeptFor(y0);
    engine::Evaluate(
        node_, y0, r1,
        [&](const engine::Tile& strip) {
          // The place comes from the strip's own first row, so the copy does not depend on the
          // order in which strips arrive.
          const size_t at = static_cast<size_t>(strip.r0 - y0) * static_cast<size_t>(w);
          std::copy(strip.values.begin(), strip.values.end(), values + at);
          std::copy(strip.valid.begin(), strip.valid.end(), valid + at);
        },
        engine::EvalOptions{0, stripRows_, kept});
    evaluatedRows_ += r1 - y0;
    // (A read that fails keeps nothing.)
    if (r1 < grid_.rows) {
      // Stored only while rows remain below, since a read that reached the last row has none to
      // carry on with.
      std::lock_guard lock(keptMu_);
      kept_ = kept, keptFrom_ = r1;
    }
    return;
  }
  // Small or partial windows start out as all fill and invalid; the loops below then overwrite the
  // cells that lie in the grid.
  std::fill(values, values + n, fill);
  std::memset(valid, 0, n);
  if (node_->IsScalar()) {
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < w; ++c) {
        int32_t x = x0 + c, y = y0 + r;
        if (x < 0 || y < 0 || x >= grid_.cols || y >= grid_.rows) continue;
        values[static_cast<size_t>(r) * w + c] = node_->ScalarValue();
        valid[static_cast<size_t>(r) * w + c] = 1;
      }
    return;
  }
  for (int32_t r = std::max(0, y0); r < std::min(grid_.rows, y0 + h); ++r) {
    // Rows are taken from cached strips, so neighbouring small reads share an evaluation: with
    // strips of 64 rows, row 100 comes from strip 1. The tile is looked up again for each row and
    // not held across strips.
    const auto& tile = StripTile(r / stripRows_);
    for (int32_t c = std::max(0, x0); c < std::min(grid_.cols, x0 + w); ++c) {
      size_t src = tile.Index(c, r);
      size_t dst = static_cast<size_t>(r - y0) * w + (c - x0);
      values[dst] = tile.values[src];
      valid[dst] = tile.valid[src];
    }
  }
}

namespace {

// Adds a tile's valid cells to the statistics in row order. False when a cell
// is not what a file of the node's type would hold (a value off the type, an
// invalid cell not holding NoData): the sums would then not be the file's.
// An integer file's cell holds no -0: a read of it gives +0.
bool AddStoredCells(const engine::Tile& tile, int32_t type, double noData, StatsAccumulator& stats) {
  const bool integer = engine::IsIntegerType(type);
  for (size_t k = 0; k < tile.values.size(); ++k) {
    const double v = tile.values[k];
    double inType = v;
    if (!tile.valid[k]) {
      // What is written is the value, not the validity, so an invalid cell reads back as invalid
      // only if it holds NoData.
      if (v != noData) return false;
    } else if (engine::RoundToType(type, inType) && inType == v && v != noData) {
      // Adding 0.0 turns -0 into +0 and leaves other values as they are.
      stats.Add(integer ? v + 0.0 : v);
    } else {
      return false;
    }
  }
  return true;
}

// Takes an engine result's cells off its sources before one of them changes.
class CellsTakenOff final : public PendingWork {
 public:
  explicit CellsTakenOff(EngineRasterDataset& result) : result_(result) {}
  void CommitPending() override { result_.Materialise(); }

 private:
  EngineRasterDataset& result_;
};

}  // namespace

void EngineRasterDataset::StreamRows(int32_t band,
                                     const std::function<PreparedRows(const engine::TilePtr& rows)>& prepare,
                                     const std::function<void(PreparedRows& rows)>& inOrder) {
  // After Materialise node_ is the source of the written file, so the rows then come from there.
  if (node_->IsScalar()) return RasterDataset::StreamRows(band, prepare, inOrder);
  engine::EvaluateStaged(node_, 0, grid_.rows, prepare, inOrder, engine::EvalOptions{});
}

std::optional<StatsResult> EngineRasterDataset::KnownStatistics(int32_t) {
  // Sums made before the result was written out are handed over by PendingStatistics instead.
  return materialised_ ? known_ : std::nullopt;
}

void EngineRasterDataset::SetKnownStatistics(int32_t, const StatsResult& s) { known_ = s; }

bool EngineRasterDataset::DeferStatistics(int32_t) {
  // True tells the caller to leave the statistics for later. False means that the result now has a
  // file, on which the caller computes them at once.
  if (CanDeferStatistics()) return true;
  Materialise();
  return false;
}

std::optional<StatsResult> EngineRasterDataset::PendingStatistics(int32_t) {
  if (!pendingStatistics_) return std::nullopt;
  // Empty here can also mean that the result has just been written out, and that its band already
  // has the exact values.
  return StatisticsOfCells();
}

std::string EngineRasterDataset::FileOfCells() const { return materialised_ ? materialised_->Path() : ""; }

bool EngineRasterDataset::CanDeferStatistics() {
  if (materialised_ || node_->IsScalar()) return false;
  // A second request finds the first still registered and adds nothing.
  if (pendingStatistics_) return true;
  const auto files = engine::FilesRead(node_);
  for (const auto& file : files)
    if (DatasetRegistry::Instance().IsHeldForWriting(file)) return false;
  pendingStatistics_ = std::make_shared<CellsTakenOff>(*this);
  // From here on, a change to any source first makes this result write its cells out.
  for (const auto& file : files) DatasetRegistry::Instance().RegisterReader(file, pendingStatistics_);
  return true;
}

std::optional<StatsResult> EngineRasterDataset::StatisticsOfCells() {
  if (known_) return known_;
  const int32_t type = node_->PixelType();
  const double noData = node_->NoData();
  StatsAccumulator stats(engine::IsIntegerType(type), true);
  bool stored = true;
  engine::Evaluate(node_, 0, grid_.rows, [&](const engine::Tile& tile) {
    // After the first cell that a file would not hold as it is, the remaining tiles are no longer
    // summed.
    if (stored) stored = AddStoredCells(tile, type, noData, stats);
  });
  if (!stored) {
    // As the statistics are pending, this also computes them on the written file and leaves them
    // in the band, which is why nothing is returned.
    Materialise();
    return std::nullopt;
  }
  known_ = stats.Result();
  return known_;
}

void EngineRasterDataset::Materialise() {
  // Makes repeated calls cheap, and ends the recursion when the statistics are computed at the
  // bottom of this method.
  if (materialised_) return;
  {
    // Evaluation is about to run over the whole grid, after which the old node is given up, so no
    // later read can use the kept state.
    std::lock_guard lock(keptMu_);
    kept_.reset();
  }
  EnsureGdal();
  static std::atomic<int> serial{0};
  std::string path = JoinPath(SessionTempWorkspace()->PathName(), "mat_" + std::to_string(++serial) + ".tif");
  CplCapture capture;
  NewGdalRaster raster;
  raster.driver = "GTiff";
  raster.path = path;
  raster.cols = grid_.cols;
  raster.rows = grid_.rows;
  raster.gdalType = GdalTypeOf(node_->PixelType());
  raster.options = {"TILED=YES", "BIGTIFF=IF_SAFER"};
  raster.xMin = grid_.xMin;
  raster.yMax = grid_.yMax;
  raster.cellX = grid_.cellX;
  raster.cellY = grid_.cellY;
  raster.sr = grid_.sr ? &grid_.sr->Ogr() : nullptr;
  raster.noData = {node_->NoData()};
  GDALDataset* ds = CreateGdalDataset(raster, capture, ClassName(), "Cannot materialise '" + Name() + "'");
  // The callback notes a failure instead of throwing through the engine; the error is raised after
  // the file has been closed.
  bool failed = false;
  std::optional<StatsResult> known;
  auto write = [&](const engine::Tile& tile) {
    // Written through at once, so that GDAL's cache does not hold the result.
    GDALRasterBand* band = ds->GetRasterBand(1);
    // RasterIO takes a pointer to non-const for both directions; with GF_Write it only reads the
    // buffer, hence the cast.
    if (band->RasterIO(GF_Write, 0, tile.r0, tile.cols, tile.Rows(), const_cast<double*>(tile.values.data()), tile.cols,
                       tile.Rows(), GDT_Float64, 0, 0, nullptr) != CE_None ||
        band->FlushCache(false) != CE_None)
      failed = true;
  };
  if (node_->IsScalar()) {
    engine::Tile t;
    for (int32_t r = 0; r < grid_.rows; r += 256) {
      t.Resize(r, std::min(grid_.rows, r + 256), grid_.cols);
      std::fill(t.values.begin(), t.values.end(), node_->ScalarValue());
      write(t);
    }
  } else {
    // Rows go out in whole strips of the file's 256 x 256 tiles: a tile
    // written in parts is set up, kept and completed by GDAL meanwhile.
    // The statistics are summed in the same pass, in row order: the sums
    // a read of the written file would make, as long as the file holds the
    // very cells of the tiles; otherwise the file is read once more.
    const int32_t type = node_->PixelType();
    const double noData = node_->NoData();
    StatsAccumulator stats(engine::IsIntegerType(type), true);
    bool stored = true;
    engine::Tile strip;
    strip.Resize(0, std::min(grid_.rows, 256), grid_.cols);
    int32_t filled = 0;
    const size_t cols = static_cast<size_t>(grid_.cols);
    engine::Evaluate(node_, 0, grid_.rows, [&](const engine::Tile& tile) {
      if (stored) stored = AddStoredCells(tile, type, noData, stats);
      for (int32_t row = tile.r0; row < tile.r1; ++row) {
        // The engine's tiles need not be 256 rows high, so rows are gathered in strip and written
        // when it is full. Only values are copied: the file tells invalid cells by the NoData they
        // hold.
        std::copy_n(tile.values.data() + tile.Index(0, row), cols, strip.values.data() + filled * cols);
        if (++filled == strip.Rows()) {
          write(strip);
          // For 600 rows the strips are 0-256, 256-512 and 512-600. The last is made just as high
          // as the rows left, so it fills up and is written without a step after the loop.
          strip.Resize(strip.r1, std::min(grid_.rows, strip.r1 + 256), grid_.cols);
          filled = 0;
        }
      }
    });
    if (stored) known = stats.Result();
  }
  // Closing completes the file, which has to happen before it is opened again for reading.
  GDALClose(ds);
  if (failed) ThrowError(err::WriteFailed, ClassName(), "Cannot materialise '" + Name() + "'", &capture);
  GDALDataset* reopened = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
  if (!reopened) ThrowError(err::WriteFailed, ClassName(), "Cannot materialise '" + Name() + "'", &capture);
  materialised_ = std::make_shared<FileRasterDataset>(SessionTempWorkspace(), Name(), path, reopened, false, true);
  // From now on whoever takes this result as input reads the written file instead of evaluating
  // the sources again.
  node_ = engine::MakeFileSource(path, 0);
  cache_.clear();
  // May be empty, when the file does not hold the very cells of the tiles; older sums are then
  // cleared as well.
  known_ = std::move(known);
  // Statistics asked for earlier are now computed on the written cells, as
  // they would have been at once.
  if (pendingStatistics_) {
    // The order matters: materialised_ and known_ are set and the pending mark is gone, so
    // ComputeStatsAndHist does not defer again and can take the sums made in this pass.
    pendingStatistics_.reset();
    Item(0)->ComputeStatsAndHist();
  }
}

void* EngineRasterDataset::GdalHandle() {
  // Any GDAL access to an engine result needs a file, so the first call evaluates the whole grid;
  // later ones return the same handle.
  Materialise();
  return materialised_->GdalHandle();
}

std::shared_ptr<RasterDataset> MakeEngineDataset(std::shared_ptr<const engine::Node> node) {
  if (!node) throw Error(err::ObjectNotSet, "RasterDataset");
  static std::atomic<int> serial{0};
  // The counter gives each result of the process a name of its own, and it is atomic so that
  // threads can make results at the same time.
  return std::make_shared<EngineRasterDataset>(std::move(node), "tmp_" + std::to_string(++serial));
}

std::shared_ptr<Raster> MakeEngineResult(std::shared_ptr<const engine::Node> node) {
  return MakeEngineDataset(std::move(node))->CreateDefaultRaster();
}

std::shared_ptr<const engine::Node> EngineNodeOf(const std::shared_ptr<os::Object>& input) {
  if (!input) throw Error(err::ObjectNotSet, "Raster");
  // A dataset or a raster stands for its first band, while a band gives the node of its own index.
  // An object that is none of the three is an error.
  if (auto ds = TryQuery<RasterDataset>(input)) return ds->EngineNode(0);
  if (auto band = TryQuery<RasterBand>(input)) return band->RasterDataset()->EngineNode(band->Index());
  if (auto raster = TryQuery<Raster>(input)) {
    auto band = raster->Item(0);
    return band->RasterDataset()->EngineNode(band->Index());
  }
  throw Error(err::InterfaceNotSupported, input->ClassName());
}

}  // namespace host
