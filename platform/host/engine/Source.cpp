#include "platform/host/engine/Source.h"

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>

#include "platform/host/Error.h"
#include "platform/host/engine/BlockRowCache.h"
#include "platform/host/engine/DeflatedFloatBlocks.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

// Cell z (unmasked or not) as a file source gives it: valid unless masked,
// NaN or the NoData value; an invalid cell holds NoData.
[[gnu::always_inline]] inline void MarkCell(double z, bool unmasked, bool hasNoData, double noData, double& v,
                                            uint8_t& ok) {
  const bool good = unmasked & (z == z) & !(hasNoData & (z == noData));
  v = good ? z : noData;
  ok = good;
}

// n decoded cells (and their mask, if any) marked as MarkCell does, in a
// loop that vectorises: the rule's settings are arguments, which the stores
// through a byte pointer cannot make the compiler read again per cell.
template <class T>
[[gnu::always_inline]] inline void CopyMarkedCells(const T* __restrict from, const uint8_t* __restrict mask, size_t n,
                                                   bool hasNoData, double noData, double* __restrict v,
                                                   uint8_t* __restrict ok) {
  if (mask)
    for (size_t k = 0; k < n; ++k) MarkCell(static_cast<double>(from[k]), mask[k] != 0, hasNoData, noData, v[k], ok[k]);
  else
    for (size_t k = 0; k < n; ++k) MarkCell(static_cast<double>(from[k]), true, hasNoData, noData, v[k], ok[k]);
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void CopyMarkedFloats(const float* from, const uint8_t* mask,
                                                                           size_t n, bool hasNoData, double noData,
                                                                           double* v, uint8_t* ok) {
  CopyMarkedCells(from, mask, n, hasNoData, noData, v, ok);
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void CopyMarkedDoubles(const double* from, const uint8_t* mask,
                                                                            size_t n, bool hasNoData, double noData,
                                                                            double* v, uint8_t* ok) {
  CopyMarkedCells(from, mask, n, hasNoData, noData, v, ok);
}

int32_t PixelTypeOf(GDALDataType t) {
  switch (t) {
    case GDT_Byte:
      return pixel::Byte;
    case GDT_UInt16:
      return pixel::UInt16;
    case GDT_Int16:
      return pixel::Int16;
    case GDT_UInt32:
      return pixel::UInt32;
    case GDT_Int32:
      return pixel::Int32;
    case GDT_Float32:
      return pixel::Float32;
    case GDT_Float64:
      return pixel::Float64;
    default:
      return 0;
  }
}

// The failures GDAL reports on this thread while it lives (each engine worker
// has its own handler stack).
class ReadFailures {
 public:
  ReadFailures() { CPLPushErrorHandlerEx(&ReadFailures::Handler, this); }
  ~ReadFailures() { CPLPopErrorHandler(); }
  ReadFailures(const ReadFailures&) = delete;
  ReadFailures& operator=(const ReadFailures&) = delete;
  bool Any() const { return !first_.empty(); }
  std::string Describe(const std::string& what) const { return first_.empty() ? what : what + ": " + first_; }

 private:
  static void CPL_STDCALL Handler(CPLErr level, CPLErrorNum, const char* message) {
    auto* self = static_cast<ReadFailures*>(CPLGetErrorHandlerUserData());
    if (self && level >= CE_Failure && self->first_.empty())
      self->first_ = message && *message ? message : "GDAL error";
  }
  std::string first_;
};

[[noreturn]] void ThrowReplaced(const std::string& path) {
  throw Error(err::CannotOpen, "RasterEngine",
              "The raster \"" + path +
                  "\" was replaced while it was being read: another file has its name now, and a run reads the "
                  "one it opened from start to end");
}

class FileSource final : public Node {
 public:
  FileSource(GridSpec grid, int32_t type, double noData, bool hasNoData, std::string path, int32_t band,
             int32_t blockCols, int32_t blockRows, bool maskBand, std::optional<os::FileIdentity> identity)
      : Node(std::move(grid), type, noData, 0, {}),
        hasNoData_(hasNoData),
        path_(std::move(path)),
        band_(band),
        blockCols_(blockCols),
        blockRows_(blockRows),
        maskBand_(maskBand),
        identity_(identity) {}

  const char* Kind() const override { return "Source"; }
  const std::string& Path() const { return path_; }
  std::string FileRead() const override { return path_; }

  int32_t Band() const { return band_; }

  bool SameCellsAs(const Node& other) const override {
    if (this == &other) return true;
    const auto* o = dynamic_cast<const FileSource*>(&other);
    return o && o->path_ == path_ && o->band_ == band_ && o->Grid().SameCells(Grid()) &&
           o->PixelType() == PixelType() && o->hasNoData_ == hasNoData_ && (!hasNoData_ || o->NoData() == NoData()) &&
           o->maskBand_ == maskBand_ && o->blockCols_ == blockCols_ && o->blockRows_ == blockRows_ &&
           o->identity_ == identity_;
  }

  // Sources of one band of one file share its decoded rows.
  SharedMemory SharedBytes(int32_t rowsInFlight) const override {
    if (!ReadsBlockRows()) return {};
    const int64_t bytesPerCell = (FitsAFloat() ? 4 : 8) + (maskBand_ ? 1 : 0);
    const int64_t rowBytes = static_cast<int64_t>(blockRows_) * Grid().cols * bytesPerCell;
    return {CacheKey(), static_cast<int64_t>(CachedBlockRows(rowsInFlight)) * rowBytes};
  }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const int32_t cols = Grid().cols;
    out.Resize(r0, r1, cols);
    if (ReadsBlockRows()) {
      ReadThroughBlockRows(ctx, r0, r1, 0, cols, out);
      return;
    }
    Read(ctx, r0, r1, out.values.data(), GDT_Float64, out.valid.data());
    MarkValid(out);
  }

  bool ComputesWindows() const override { return ReadsBlockRows(); }

  void ComputeWindow(EvalContext& ctx, int32_t r0, int32_t r1, int32_t c0, int32_t c1, Tile& out) const override {
    out.Resize(r0, r1, c1 - c0);
    ReadThroughBlockRows(ctx, r0, r1, c0, c1, out);
  }

 private:
  // A cell GDAL gives is valid unless masked, NaN or the NoData value; an
  // invalid cell holds NoData.
  void MarkValid(Tile& out) const {
    const size_t n = out.values.size();
    double* v = out.values.data();
    uint8_t* ok = out.valid.data();
    const bool hasNoData = hasNoData_;
    const double noData = NoData();
    for (size_t k = 0; k < n; ++k) MarkCell(v[k], ok[k] != 0, hasNoData, noData, v[k], ok[k]);
  }

  // n cells from a decoded block row (and its mask, if any) as MarkValid
  // leaves them.
  void CopyMarked(const float* from, const uint8_t* mask, size_t n, double* v, uint8_t* ok) const {
    CopyMarkedFloats(from, mask, n, hasNoData_, NoData(), v, ok);
  }
  void CopyMarked(const double* from, const uint8_t* mask, size_t n, double* v, uint8_t* ok) const {
    CopyMarkedDoubles(from, mask, n, hasNoData_, NoData(), v, ok);
  }

  // Rows [r0, r1) as GDAL gives them: values, and its mask (1 = valid).
  void Read(EvalContext& ctx, int32_t r0, int32_t r1, void* values, GDALDataType type, uint8_t* valid) const {
    const int32_t cols = Grid().cols;
    auto* ds = static_cast<GDALDatasetH>(Handle(ctx));
    GDALRasterBandH band = GDALGetRasterBand(ds, band_ + 1);
    // A damaged file can make GDAL report a failure and still return cells
    // (zeros or garbage): any failure it reports fails the read.
    ReadFailures failures;
    if (GDALRasterIO(band, GF_Read, 0, r0, cols, r1 - r0, values, cols, r1 - r0, type, 0, 0) != CE_None ||
        failures.Any()) {
      throw Error(err::CannotOpen, "RasterEngine", failures.Describe("Cannot read raster \"" + path_ + "\""));
    }
    const int flags = GDALGetMaskFlags(band);
    if (flags & GMF_ALL_VALID || flags & GMF_NODATA) {
      std::fill_n(valid, static_cast<size_t>(r1 - r0) * cols, uint8_t{1});
    } else if (GDALRasterIO(GDALGetMaskBand(band), GF_Read, 0, r0, cols, r1 - r0, valid, cols, r1 - r0, GDT_Byte, 0,
                            0) != CE_None ||
               failures.Any()) {
      throw Error(err::CannotOpen, "RasterEngine",
                  failures.Describe("Cannot read the mask of raster \"" + path_ + "\""));
    }
    // The blocks just read are this worker's alone and the next strip it
    // reads lies elsewhere: kept, they would only fill GDAL's cache (and the
    // memory) with a copy of the whole source.
    GDALFlushRasterCache(band);
  }

  // Sizes block row `index` for its cells and says in how many pieces it is
  // decoded: a tile each, so that every worker waiting for the row decodes
  // tiles of it instead of one worker decompressing a whole row of a wide
  // raster's tiles while the others wait; one piece when the validity comes
  // from a mask band, read with the cells.
  int32_t PrepareBlockRow(int32_t index, BlockRow& rows) const {
    const size_t n = static_cast<size_t>(BlockRowEnd(index) - index * blockRows_) * Grid().cols;
    // Such a type's cells are floats exactly: read as floats, half the bytes.
    if (FitsAFloat())
      rows.floats.resize(n);
    else
      rows.doubles.resize(n);
    return maskBand_ ? 1 : (Grid().cols + blockCols_ - 1) / blockCols_;
  }

  void DecodePiece(EvalContext& ctx, int32_t index, int32_t piece, BlockRow& rows) const {
    const int32_t a = index * blockRows_, e = BlockRowEnd(index);
    void* values = FitsAFloat() ? static_cast<void*>(rows.floats.data()) : static_cast<void*>(rows.doubles.data());
    const GDALDataType type = FitsAFloat() ? GDT_Float32 : GDT_Float64;
    if (!maskBand_) {
      ReadBlock(ctx, index, piece, e - a, values, type);
      return;
    }
    const size_t n = static_cast<size_t>(e - a) * Grid().cols;
    CellVector<uint8_t> valid(n);
    Read(ctx, a, e, values, type, valid.data());
    if (!std::all_of(valid.begin(), valid.end(), [](uint8_t m) { return m != 0; })) rows.mask = std::move(valid);
  }

  // The worker's handle, its file checked as the handle is opened.
  void* Handle(EvalContext& ctx) const {
    return ctx.Handle(path_, [this] {
      if (identity_ && os::IdentityOf(path_) != identity_) ThrowReplaced(path_);
    });
  }

  int32_t BlockRowEnd(int32_t index) const { return std::min(Grid().rows, (index + 1) * blockRows_); }

  // Block `bx` of block row `index` (its `rows` rows) straight from the
  // file into the row's cells: each block is decoded once here, so a copy in
  // GDAL's block cache would only add memory.
  void ReadBlock(EvalContext& ctx, int32_t index, int32_t bx, int32_t rows, void* values, GDALDataType type) const {
    const int32_t cols = Grid().cols;
    auto* ds = static_cast<GDALDatasetH>(Handle(ctx));
    GDALRasterBandH band = GDALGetRasterBand(ds, band_ + 1);
    int blockCols = 0, blockRows = 0;
    GDALGetBlockSize(band, &blockCols, &blockRows);
    if (type == GDT_Float32) {
      const int32_t x0 = bx * blockCols;
      const auto blocks = DeflatedBlocks(ctx, ds);
      if (blocks->decoder && blocks->decoder->Decode(band, bx, index, rows, std::min(blockCols, cols - x0),
                                                     static_cast<float*>(values) + x0, static_cast<size_t>(cols)))
        return;
    }
    const GDALDataType native = GDALGetRasterDataType(band);
    const int nativeBytes = GDALGetDataTypeSizeBytes(native), outBytes = GDALGetDataTypeSizeBytes(type);
    thread_local CellVector<unsigned char> block;
    block.resize(static_cast<size_t>(blockCols) * blockRows * nativeBytes);
    ReadFailures failures;
    if (GDALReadBlock(band, bx, index, block.data()) != CE_None || failures.Any())
      throw Error(err::CannotOpen, "RasterEngine", failures.Describe("Cannot read raster \"" + path_ + "\""));
    const int32_t x0 = bx * blockCols, width = std::min(blockCols, cols - x0);
    for (int32_t r = 0; r < rows; ++r) {
      GDALCopyWords(block.data() + static_cast<size_t>(r) * blockCols * nativeBytes, native, nativeBytes,
                    static_cast<unsigned char*>(values) + (static_cast<size_t>(r) * cols + x0) * outBytes, type,
                    outBytes, width);
    }
  }

  // The decoder of the band's blocks where they are deflated floats (see
  // DeflatedFloatBlocks.h), made once for all workers from the first
  // worker's handle; none for any other band.
  struct SharedDecoder {
    std::once_flag made;
    std::unique_ptr<DeflatedFloatBlocks> decoder;
  };
  std::shared_ptr<SharedDecoder> DeflatedBlocks(EvalContext& ctx, GDALDatasetH ds) const {
    auto shared = ctx.Shared<SharedDecoder>("deflated blocks " + CacheKey());
    std::call_once(shared->made, [&] {
      auto decoder = DeflatedFloatBlocks::For(ds, band_, path_);
      if (decoder && identity_ && decoder->Identity() != *identity_) ThrowReplaced(path_);
      shared->decoder = std::move(decoder);
    });
    return shared;
  }

  // A strip that takes only part of a compressed tile would decompress the
  // whole tile, and so would each other strip sharing it (a 256-row tiled DEM
  // read in strips of 64 rows and their halos: every tile five times over):
  // the block rows are decoded once, for all workers.
  // Columns [c0, c1) of rows [r0, r1) into out, which holds just those
  // columns, marked valid as MarkValid does in the same pass.
  void ReadThroughBlockRows(EvalContext& ctx, int32_t r0, int32_t r1, int32_t c0, int32_t c1, Tile& out) const {
    const size_t cols = static_cast<size_t>(Grid().cols);
    const size_t width = static_cast<size_t>(c1 - c0);
    auto cache = ctx.Shared<BlockRowCache>(CacheKey());
    const size_t capacity = CachedBlockRows(ctx.RowsInFlight());
    const BlockRowCache::PieceDecode decode{
        [&](int32_t index, BlockRow& rows) { return PrepareBlockRow(index, rows); },
        [&](int32_t index, int32_t piece, BlockRow& rows) { DecodePiece(ctx, index, piece, rows); }};
    for (int32_t b = r0 / blockRows_; b * blockRows_ < r1; ++b) {
      const std::shared_ptr<const BlockRow> rows = cache->Get(b, capacity, decode);
      const int32_t a = std::max(r0, b * blockRows_), e = std::min(r1, (b + 1) * blockRows_);
      // Whole rows are one run of cells; a window is one run per row.
      const size_t runs = width == cols ? 1 : static_cast<size_t>(e - a);
      const size_t count = width == cols ? static_cast<size_t>(e - a) * cols : width;
      for (size_t k = 0; k < runs; ++k) {
        const size_t from = (static_cast<size_t>(a - b * blockRows_) + k) * cols + static_cast<size_t>(c0);
        const size_t to = out.Index(0, a) + k * width;
        const uint8_t* mask = rows->mask.empty() ? nullptr : rows->mask.data() + from;
        if (FitsAFloat())
          CopyMarked(rows->floats.data() + from, mask, count, out.values.data() + to, out.valid.data() + to);
        else
          CopyMarked(rows->doubles.data() + from, mask, count, out.values.data() + to, out.valid.data() + to);
      }
    }
  }

  std::string CacheKey() const { return "block rows " + std::to_string(band_) + " " + path_; }

  bool ReadsBlockRows() const { return blockRows_ > 1 && Grid().rows > blockRows_; }

  // Block rows the running strips can touch: their span, cut anywhere.
  size_t CachedBlockRows(int32_t rowsInFlight) const {
    const int32_t span = std::max(rowsInFlight, 1);
    return static_cast<size_t>(std::max(2, (span + blockRows_ - 1) / blockRows_ + 1));
  }

  bool FitsAFloat() const {
    const int32_t t = PixelType();
    return t == pixel::Byte || t == pixel::UInt16 || t == pixel::Int16 || t == pixel::Float32;
  }

  bool hasNoData_;
  std::string path_;
  int32_t band_;
  int32_t blockCols_;
  int32_t blockRows_;
  bool maskBand_;  // validity read from a mask, not from NoData
  std::optional<os::FileIdentity> identity_;
};

class MemorySource final : public Node {
 public:
  MemorySource(GridSpec grid, int32_t type, double noData, std::vector<double> values, std::vector<uint8_t> valid)
      : Node(std::move(grid), type, noData, 0, {}), values_(std::move(values)), valid_(std::move(valid)) {}
  const char* Kind() const override { return "Materialised"; }
  void Compute(EvalContext&, int32_t r0, int32_t r1, Tile& out) const override {
    const int32_t cols = Grid().cols;
    out.Resize(r0, r1, cols);
    const size_t a = static_cast<size_t>(r0) * cols, b = static_cast<size_t>(r1) * cols;
    std::copy(values_.begin() + a, values_.begin() + b, out.values.begin());
    std::copy(valid_.begin() + a, valid_.begin() + b, out.valid.begin());
    for (size_t k = 0; k < out.values.size(); ++k)
      if (!out.valid[k]) out.values[k] = NoData();
  }

 private:
  std::vector<double> values_;
  std::vector<uint8_t> valid_;
};

}  // namespace

NodePtr MakeFileSource(const std::string& path, int32_t bandIndex, std::optional<os::FileIdentity> opened) {
  GDALAllRegister();
  GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) throw Error(err::CannotOpen, "RasterEngine", "Cannot open raster \"" + path + "\"");
  struct Closer {
    GDALDatasetH h;
    ~Closer() { GDALClose(h); }
  } closer{ds};
  // (Taken after the open: a file replaced meanwhile is found then.)
  const auto identity = os::IdentityOf(path);
  if (opened && identity != opened) ThrowReplaced(path);
  if (bandIndex < 0 || bandIndex >= GDALGetRasterCount(ds)) {
    throw Error(err::SubscriptOutOfRange, "RasterEngine",
                "Raster \"" + path + "\" has no band " + std::to_string(bandIndex));
  }
  GDALRasterBandH band = GDALGetRasterBand(ds, bandIndex + 1);
  const int32_t type = PixelTypeOf(GDALGetRasterDataType(band));
  if (type == 0) throw Error(err::InvalidArgument, "RasterEngine", "Unsupported pixel type in \"" + path + "\"");
  double gt[6] = {0, 1, 0, 0, 0, -1};
  GDALGetGeoTransform(ds, gt);
  GridSpec grid;
  grid.XMin = gt[0];
  grid.YMax = gt[3];
  grid.cx = std::fabs(gt[1]);
  grid.cy = std::fabs(gt[5]);
  grid.cols = GDALGetRasterXSize(ds);
  grid.rows = GDALGetRasterYSize(ds);
  if (const char* wkt = GDALGetProjectionRef(ds)) grid.SR = wkt;
  int has = 0;
  double nd = GDALGetRasterNoDataValue(band, &has);
  bool hasNoData = has != 0 && !std::isnan(nd);
  if (hasNoData) {
    // Compared in the band's own type: a value the type cannot hold matches nothing.
    double rounded = nd;
    if (!RoundToType(type, rounded) || rounded != nd) {
      if (type == pixel::Float32 && std::isfinite(nd) && std::fabs(nd) <= 3.4028234663852886e+38) {
        nd = rounded;
      } else {
        hasNoData = false;
      }
    }
  }
  if (!hasNoData) nd = IsIntegerType(type) ? kIntNoData : kFloatNoData;
  int blockCols = 0, blockRows = 0;
  GDALGetBlockSize(band, &blockCols, &blockRows);
  const int maskFlags = GDALGetMaskFlags(band);
  const bool maskBand = !(maskFlags & GMF_ALL_VALID || maskFlags & GMF_NODATA);
  return std::make_shared<FileSource>(std::move(grid), type, nd, hasNoData, path, bandIndex, blockCols, blockRows,
                                      maskBand, opened ? opened : identity);
}

NodePtr MakeMemorySource(GridSpec grid, int32_t pixelType, double noData, std::vector<double> values,
                         std::vector<uint8_t> valid) {
  if (values.size() != static_cast<size_t>(grid.CellCount()) || valid.size() != values.size()) {
    throw Error(err::InvalidArgument, "RasterEngine", "Cell buffers do not match the grid");
  }
  return std::make_shared<MemorySource>(std::move(grid), pixelType, noData, std::move(values), std::move(valid));
}

std::vector<std::string> FilesRead(const NodePtr& root) {
  std::vector<std::string> files;
  std::vector<const Node*> stack{root.get()};
  std::unordered_set<const Node*> seen{root.get()};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (std::string file = n->FileRead(); !file.empty() && std::find(files.begin(), files.end(), file) == files.end())
      files.push_back(std::move(file));
    for (const auto& c : n->Children())
      if (seen.insert(c.get()).second) stack.push_back(c.get());
  }
  return files;
}

std::string SourcePath(const NodePtr& node) {
  auto* f = dynamic_cast<const FileSource*>(node.get());
  return f ? f->Path() : std::string();
}

int32_t SourceBand(const NodePtr& node) {
  auto* f = dynamic_cast<const FileSource*>(node.get());
  return f ? f->Band() : -1;
}

}  // namespace host::engine
