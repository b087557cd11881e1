#include "platform/host/engine/TiffDirectory.h"

#include <bitset>
#include <cstring>
#include <vector>

#include "platform/os/Files.h"

namespace host::engine {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
uint64_t U64(const uint8_t* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }

constexpr uint16_t kShort = 3, kLong = 4;

// Far more entries than any image directory holds: a count past it is a
// damaged file, not one to allocate for.
constexpr uint64_t kMostEntries = 4096;

// Where each tag read here goes, and whether it may be a LONG as well as a
// SHORT (the TIFF types the standard allows it).
struct Wanted {
  uint16_t tag;
  bool longToo;
  bool perSample;  // one value per sample: the first is read
};
constexpr Wanted kWanted[] = {{256, true, false},  {257, true, false},  {258, false, true},
                              {259, false, false}, {266, false, false}, {277, false, false},
                              {284, false, false}, {317, false, false}, {339, false, true}};

void Store(TiffLayout& layout, uint16_t tag, uint32_t value) {
  switch (tag) {
    case 256:
      layout.width = value;
      break;
    case 257:
      layout.length = value;
      break;
    case 258:
      layout.bitsPerSample = static_cast<uint16_t>(value);
      break;
    case 259:
      layout.compression = static_cast<uint16_t>(value);
      break;
    case 266:
      layout.fillOrder = static_cast<uint16_t>(value);
      break;
    case 277:
      layout.samplesPerPixel = static_cast<uint16_t>(value);
      break;
    case 284:
      layout.planar = static_cast<uint16_t>(value);
      break;
    case 317:
      layout.predictor = static_cast<uint16_t>(value);
      break;
    case 339:
      layout.sampleFormat = static_cast<uint16_t>(value);
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<TiffLayout> ReadFirstTiffDirectory(int fd) {
  uint8_t head[16] = {};
  if (!os::ReadAt(fd, head, 8, 0) || head[0] != 'I' || head[1] != 'I') return std::nullopt;
  const uint16_t version = U16(head + 2);
  const bool big = version == 43;
  if (!big && version != 42) return std::nullopt;
  uint64_t ifd = 0;
  if (big) {
    if (!os::ReadAt(fd, head, 16, 0) || U16(head + 4) != 8 || U16(head + 6) != 0) return std::nullopt;
    ifd = U64(head + 8);
  } else {
    ifd = U32(head + 4);
  }
  const size_t countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, valueBytes = big ? 8 : 4;
  if (ifd < 8 || ifd > static_cast<uint64_t>(INT64_MAX) / 2) return std::nullopt;
  uint8_t countField[8] = {};
  if (!os::ReadAt(fd, countField, countBytes, static_cast<int64_t>(ifd))) return std::nullopt;
  const uint64_t entries = big ? U64(countField) : U16(countField);
  if (entries == 0 || entries > kMostEntries) return std::nullopt;
  std::vector<uint8_t> table(entries * entryBytes);
  if (!os::ReadAt(fd, table.data(), table.size(), static_cast<int64_t>(ifd + countBytes))) return std::nullopt;

  TiffLayout layout;
  std::bitset<sizeof kWanted / sizeof kWanted[0]> seen;
  for (uint64_t e = 0; e < entries; ++e) {
    const uint8_t* entry = table.data() + e * entryBytes;
    const uint16_t tag = U16(entry), type = U16(entry + 2);
    const uint64_t count = big ? U64(entry + 4) : U32(entry + 4);
    const uint8_t* value = entry + 4 + (big ? 8 : 4);
    for (size_t w = 0; w < seen.size(); ++w) {
      if (kWanted[w].tag != tag) continue;
      if (seen[w]) return std::nullopt;
      seen[w] = true;
      const size_t size = type == kShort ? 2 : 4;
      if (count < 1 || (count > 1 && !kWanted[w].perSample) ||
          (type != kShort && !(type == kLong && kWanted[w].longToo)))
        return std::nullopt;
      // A value that does not fit the entry lies elsewhere; the first one
      // is all that is read of it.
      uint8_t far[4] = {};
      if (count * size > valueBytes) {
        const uint64_t at = big ? U64(value) : U32(value);
        if (at > static_cast<uint64_t>(INT64_MAX) / 2 || !os::ReadAt(fd, far, size, static_cast<int64_t>(at)))
          return std::nullopt;
        value = far;
      }
      Store(layout, tag, type == kShort ? U16(value) : U32(value));
    }
  }
  return layout;
}

}  // namespace host::engine
