#include "platform/host/engine/DeflatedFloatBlocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/engine/Node.h"
#include "platform/host/engine/TiffDirectory.h"

namespace host::engine {
namespace {

using Bytes = uint8_t __attribute__((vector_size(16)));

// Each of 16 bytes plus the bytes before it and `carry` (modulo 256).
inline Bytes RunningSums(Bytes v, Bytes carry) {
  const Bytes z = {};
  v += __builtin_shufflevector(z, v, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30);
  v += __builtin_shufflevector(z, v, 0, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29);
  v += __builtin_shufflevector(z, v, 0, 0, 0, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27);
  v += __builtin_shufflevector(z, v, 0, 0, 0, 0, 0, 0, 0, 0, 16, 17, 18, 19, 20, 21, 22, 23);
  return v + carry;
}

// The running sum, modulo 256, over `n` bytes in place.
void SumBytes(uint8_t* bytes, size_t n) {
  Bytes carry = {};
  size_t i = 0;
  for (; i + sizeof(Bytes) <= n; i += sizeof(Bytes)) {
    Bytes v;
    std::memcpy(&v, bytes + i, sizeof v);
    v = RunningSums(v, carry);
    std::memcpy(bytes + i, &v, sizeof v);
    carry = __builtin_shufflevector(v, v, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15);
  }
  uint8_t last = carry[0];
  for (; i < n; ++i) bytes[i] = last = static_cast<uint8_t>(last + bytes[i]);
}

// Cell k from byte k of each of the four planes, the most significant first.
[[gnu::target_clones("avx512f", "avx2", "default")]] void GatherPlanes(const uint8_t* __restrict bytes, int32_t n,
                                                                       int32_t width, float* __restrict cells) {
  const uint8_t *p0 = bytes, *p1 = bytes + n, *p2 = bytes + 2 * static_cast<size_t>(n),
                *p3 = bytes + 3 * static_cast<size_t>(n);
  for (int32_t k = 0; k < width; ++k) {
    const uint32_t bits = static_cast<uint32_t>(p0[k]) << 24 | static_cast<uint32_t>(p1[k]) << 16 |
                          static_cast<uint32_t>(p2[k]) << 8 | static_cast<uint32_t>(p3[k]);
    cells[k] = std::bit_cast<float>(bits);
  }
}

// This thread's inflater (a stream is not to be shared), reset for each
// block. zlib, not a faster inflater: it refuses what zlib refuses (a
// literal/length symbol of 286 or 287, say), as GDAL's read does, where a
// lenient one gave cells for a block that GDAL fails to read.
z_stream* Inflater() {
  struct Owned {
    z_stream stream{};
    bool ready = inflateInit(&stream) == Z_OK;
    ~Owned() {
      if (ready) inflateEnd(&stream);
    }
  };
  thread_local Owned owned;
  if (!owned.ready || inflateReset(&owned.stream) != Z_OK) return nullptr;
  return &owned.stream;
}

bool Is(const char* value, const char* expected) { return value && std::strcmp(value, expected) == 0; }

constexpr uint16_t kDeflate = 8, kOlderDeflate = 32946;  // the same zlib streams
constexpr uint16_t kNoPredictor = 1, kFloatingPointPredictor = 3;

// Blocks of zlib streams of 32-bit floats, each band in blocks of its own,
// with the floating-point predictor or none, bits in their usual order.
// Any other tag value (a Predictor of 0 or 2, a FillOrder of 2, a
// directory of another size than GDAL's dataset) is GDAL's to read or refuse.
bool DecodedHere(const TiffLayout& t, int cols, int rows, int bands) {
  return (t.compression == kDeflate || t.compression == kOlderDeflate) &&
         (t.predictor == kNoPredictor || t.predictor == kFloatingPointPredictor) && t.fillOrder == 1 &&
         t.bitsPerSample == 32 && t.sampleFormat == 3 && t.width == static_cast<uint32_t>(cols) &&
         t.length == static_cast<uint32_t>(rows) && t.samplesPerPixel == bands && (bands == 1 || t.planar == 2);
}

// Block (bx, by)'s number under `what` in the band's TIFF metadata.
bool BlockItem(GDALRasterBandH band, const char* what, int32_t bx, int32_t by, uint64_t& number) {
  char key[64];
  std::snprintf(key, sizeof key, "%s_%d_%d", what, bx, by);
  const char* text = GDALGetMetadataItem(band, key, "TIFF");
  if (!text) return false;
  char* end = nullptr;
  number = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

void UndoFloatPredictor(uint8_t* bytes, int32_t n, int32_t width, float* cells) {
  SumBytes(bytes, 4 * static_cast<size_t>(n));
  GatherPlanes(bytes, n, width, cells);
}

std::unique_ptr<DeflatedFloatBlocks> DeflatedFloatBlocks::For(GDALDatasetH ds, int32_t band, const std::string& path) {
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  GDALDriverH driver = GDALGetDatasetDriver(ds);
  GDALRasterBandH b = GDALGetRasterBand(ds, band + 1);
  if (!driver || !Is(GDALGetDriverShortName(driver), "GTiff") || !b || GDALGetRasterDataType(b) != GDT_Float32)
    return nullptr;
  if (GDALGetMetadataItem(b, "NBITS", "IMAGE_STRUCTURE")) return nullptr;
  int blockCols = 0, blockRows = 0;
  GDALGetBlockSize(b, &blockCols, &blockRows);
  if (blockCols < 1 || blockRows < 1 || static_cast<int64_t>(blockCols) * blockRows > (int64_t{1} << 26))
    return nullptr;
  // (A path GDAL reads through a virtual file system is no file here.)
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // How the blocks are stored is what the file's own directory says.
  // Little-endian files only: what GDAL writes here, and the one order
  // whose decoding the tests hold against GDAL's.
  const std::optional<TiffLayout> tags =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ReadFirstTiffDirectory(fd) : std::nullopt;
  const int bands = GDALGetRasterCount(ds);
  if (!tags || !DecodedHere(*tags, GDALGetRasterXSize(ds), GDALGetRasterYSize(ds), bands)) {
    ::close(fd);
    return nullptr;
  }
  const bool floating = tags->predictor == kFloatingPointPredictor;
  const os::FileIdentity identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), 0};
  return std::unique_ptr<DeflatedFloatBlocks>(new DeflatedFloatBlocks(fd, identity, blockCols, blockRows, floating));
}

DeflatedFloatBlocks::~DeflatedFloatBlocks() { ::close(fd_); }

bool DeflatedFloatBlocks::Decode(GDALRasterBandH band, int32_t bx, int32_t by, int32_t rows, int32_t width,
                                 float* cells, size_t stride) const {
  uint64_t offset = 0, bytes = 0;
  if (!BlockItem(band, "BLOCK_OFFSET", bx, by, offset) || !BlockItem(band, "BLOCK_SIZE", bx, by, bytes) ||
      offset == 0 || bytes == 0 || bytes > (uint64_t{1} << 30) || rows < 1 || rows > blockRows_ || width < 1 ||
      width > blockCols_)
    return false;
  z_stream* inflater = Inflater();
  if (!inflater) return false;
  thread_local CellVector<unsigned char> packed, block;
  packed.resize(bytes);
  const size_t rowBytes = 4 * static_cast<size_t>(blockCols_), whole = rowBytes * blockRows_;
  if (whole > UINT32_MAX) return false;
  block.resize(whole);
  if (!os::ReadAt(fd_, packed.data(), bytes, static_cast<int64_t>(offset))) return false;
  inflater->next_in = packed.data();
  inflater->avail_in = static_cast<uInt>(bytes);
  inflater->next_out = block.data();
  inflater->avail_out = static_cast<uInt>(whole);
  // One whole stream and no byte after it; a stream of more cells than the
  // block holds, or with bytes after its end, is GDAL's to read.
  if (inflate(inflater, Z_FINISH) != Z_STREAM_END || inflater->avail_in != 0) return false;
  const size_t out = whole - inflater->avail_out;
  // A tile is whole; the strip at the foot of a raster holds only its rows.
  if (out != whole && out != rowBytes * static_cast<size_t>(rows)) return false;
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* row = block.data() + static_cast<size_t>(r) * rowBytes;
    float* into = cells + static_cast<size_t>(r) * stride;
    if (predictor_)
      UndoFloatPredictor(row, blockCols_, width, into);
    else
      std::memcpy(into, row, 4 * static_cast<size_t>(width));
  }
  return true;
}

}  // namespace host::engine
