#include "platform/host/data/raster/StoredCells.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

#include "platform/host/Error.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/RasterDataset.h"

namespace host {

namespace {

// Calls f with a null pointer of the C++ type that holds the pixel type's
// cells.
template <class F>
void WithCellType(int32_t type, F&& f) {
  switch (NormalisePixelType(type)) {
    case pixel_type::U8:
      return f(static_cast<uint8_t*>(nullptr));
    case pixel_type::U16:
      return f(static_cast<uint16_t*>(nullptr));
    case pixel_type::S16:
      return f(static_cast<int16_t*>(nullptr));
    case pixel_type::U32:
      return f(static_cast<uint32_t*>(nullptr));
    case pixel_type::S32:
      return f(static_cast<int32_t*>(nullptr));
    case pixel_type::Float:
      return f(static_cast<float*>(nullptr));
    default:
      return f(static_cast<double*>(nullptr));
  }
}

// A value as a cell of T holds it, as a read of the cell gives it: an
// integer cell holds no -0, so -0.4 or -0 comes back as +0 (the first value
// and the extremes of the statistics are those of the cells read back).
template <class T>
double StoredAs(double v) {
  if constexpr (std::is_same_v<T, float>)
    return static_cast<double>(static_cast<float>(v));
  else if constexpr (std::is_same_v<T, double>)
    return v;
  else
    return std::round(v) + 0.0;
}

// A double's place in the order of doubles as an unsigned integer (-0 just
// below +0).
inline uint64_t OrderKey(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  return bits ^ ((0 - (bits >> 63)) | (uint64_t{1} << 63));
}

// The cells of Float32 rows whose every valid cell is a float already, inside
// the type's range and not NoData (as an engine result leaves them), stored
// and counted in one vectorised pass; false when some valid cell is not, and
// the cells then go through Store's own loop. The least and greatest valid
// values come back as their order keys.
[[gnu::target_clones("avx512f", "avx2", "default")]] bool StoreFinishedFloats(
    const double* __restrict values, const uint8_t* __restrict valid, size_t n, double lowest, double highest,
    double noData, float noDataCell, float* __restrict cells, int64_t& count, uint64_t& least, uint64_t& greatest) {
  uint8_t odd = 0;
  int64_t counted = 0;
  uint64_t low = ~uint64_t{0}, high = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = values[i];
    const float f = static_cast<float>(x);
    const double v = f;
    const bool ok = valid[i] != 0;
    odd |= ok & ((v != x) | !(v >= lowest) | !(v <= highest) | (v == noData));
    cells[i] = ok ? f : noDataCell;
    counted += ok;
    const uint64_t key = OrderKey(v), counts = 0 - static_cast<uint64_t>(ok);
    low = std::min(low, key | ~counts);
    high = std::max(high, key & counts);
  }
  count = counted, least = low, greatest = high;
  return !odd;
}

// Store's result for Float32 rows StoreFinishedFloats takes, when it can
// give the very minimum and maximum Store's loop finds: that loop keeps the
// first of equal values, and only +0 and -0 are equal with two keys.
bool StoreFloatsAtOnce(const engine::Tile& rows, const CellStore& store, StoredRows& out) {
  const size_t n = static_cast<size_t>(rows.Rows()) * rows.cols;
  out.cells.resize(n * sizeof(float));
  const PixelRange range = store.range;
  int64_t count = 0;
  uint64_t least = 0, greatest = 0;
  if (!StoreFinishedFloats(rows.values.data(), rows.valid.data(), n, range.lowest, range.highest, store.noData,
                           static_cast<float>(store.noData), reinterpret_cast<float*>(out.cells.data()), count, least,
                           greatest))
    return false;
  out.count = count;
  out.changed = false;
  out.tooManyValues = false;
  if (count == 0) return true;
  const auto valueOf = [](uint64_t key) {
    return std::bit_cast<double>(key ^ ((key >> 63) ? uint64_t{1} << 63 : ~uint64_t{0}));
  };
  out.minimum = valueOf(least);
  out.maximum = valueOf(greatest);
  if (out.minimum == 0 || out.maximum == 0) return false;
  for (size_t i = 0; i < n; ++i)
    if (rows.valid[i]) {
      out.first = static_cast<float>(rows.values[i]);
      break;
    }
  return true;
}

// This thread's counts of equal values, kept from band to band: its table is
// a megabyte.
ValueCounts& ThreadValueCounts() {
  thread_local ValueCounts counts;
  return counts;
}

// The cells of integer rows whose every valid cell is already an integer
// the type and T hold, and not NoData (as an engine result of an integer
// type leaves them), stored in one vectorised pass with their count and
// extremes (of the stored values: +0 for -0); false when some valid cell is
// not, and the cells then go through Store's own loop.
template <class T>
[[gnu::always_inline]] inline bool StoreFinishedIntegers(const double* __restrict values,
                                                         const uint8_t* __restrict valid, size_t n, double lowest,
                                                         double highest, double noData, T noDataCell,
                                                         T* __restrict cells, int64_t& count, double& least,
                                                         double& greatest) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  lowest = std::max(lowest, static_cast<double>(std::numeric_limits<T>::lowest()));
  highest = std::min(highest, static_cast<double>(std::numeric_limits<T>::max()));
  uint8_t odd = 0;
  int64_t counted = 0;
  double low = kInfinity, high = -kInfinity;
  for (size_t i = 0; i < n; ++i) {
    const double x = values[i];
    const bool ok = valid[i] != 0;
    const bool held = (x >= lowest) & (x <= highest);
    // (Converted only once known to fit: a conversion of a value beyond T
    // is undefined.)
    const T cell = static_cast<T>(held ? x : 0.0);
    const double v = static_cast<double>(cell);
    odd |= ok & (!held | (v != x) | (x == noData));
    cells[i] = ok ? cell : noDataCell;
    counted += ok;
    low = std::min(low, ok ? v : kInfinity);
    high = std::max(high, ok ? v : -kInfinity);
  }
  count = counted, least = low, greatest = high;
  return !odd;
}

#define QUARNEL_STORE_FINISHED(T, name)                                                                         \
  [[gnu::target_clones("avx512f", "avx2", "default")]] bool name(                                               \
      const double* values, const uint8_t* valid, size_t n, double lowest, double highest, double noData,       \
      T noDataCell, T* cells, int64_t& count, double& least, double& greatest) {                                \
    return StoreFinishedIntegers<T>(values, valid, n, lowest, highest, noData, noDataCell, cells, count, least, \
                                    greatest);                                                                  \
  }
QUARNEL_STORE_FINISHED(uint8_t, StoreFinishedU8)
QUARNEL_STORE_FINISHED(uint16_t, StoreFinishedU16)
QUARNEL_STORE_FINISHED(int16_t, StoreFinishedS16)
QUARNEL_STORE_FINISHED(uint32_t, StoreFinishedU32)
QUARNEL_STORE_FINISHED(int32_t, StoreFinishedS32)
#undef QUARNEL_STORE_FINISHED

template <class T>
bool StoreFinishedOf(const double* values, const uint8_t* valid, size_t n, double lowest, double highest, double noData,
                     T noDataCell, T* cells, int64_t& count, double& least, double& greatest) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return StoreFinishedU8(values, valid, n, lowest, highest, noData, noDataCell, cells, count, least, greatest);
  else if constexpr (std::is_same_v<T, uint16_t>)
    return StoreFinishedU16(values, valid, n, lowest, highest, noData, noDataCell, cells, count, least, greatest);
  else if constexpr (std::is_same_v<T, int16_t>)
    return StoreFinishedS16(values, valid, n, lowest, highest, noData, noDataCell, cells, count, least, greatest);
  else if constexpr (std::is_same_v<T, uint32_t>)
    return StoreFinishedU32(values, valid, n, lowest, highest, noData, noDataCell, cells, count, least, greatest);
  else
    return StoreFinishedS32(values, valid, n, lowest, highest, noData, noDataCell, cells, count, least, greatest);
}

// Store's result for integer rows StoreFinishedIntegers takes: the cells,
// count and extremes from its pass, and the first value and the counts of
// equal values (in runs, as Store's loop counts them) from the stored
// cells.
template <class T>
bool StoreIntegersAtOnce(const engine::Tile& rows, const CellStore& store, StoredRows& out) {
  const size_t n = static_cast<size_t>(rows.Rows()) * rows.cols;
  out.cells.resize(n * sizeof(T));
  T* cells = reinterpret_cast<T*>(out.cells.data());
  int64_t count = 0;
  double least = 0, greatest = 0;
  if (store.key == "JPG" || store.key == "JP2" ||
      !StoreFinishedOf<T>(rows.values.data(), rows.valid.data(), n, store.range.lowest, store.range.highest,
                          store.noData, static_cast<T>(store.noData), cells, count, least, greatest))
    return false;
  ValueCounts& counts = ThreadValueCounts();
  int64_t runValue = 0, runLength = 0;
  bool first = true;
  for (size_t i = 0; i < n; ++i) {
    if (!rows.valid[i]) continue;
    const int64_t v = cells[i];
    if (first) out.first = static_cast<double>(v), first = false;
    if (runLength > 0 && v != runValue) counts.Add(runValue, runLength), runLength = 0;
    runValue = v, ++runLength;
  }
  if (runLength > 0) counts.Add(runValue, runLength);
  out.count = count;
  out.minimum = count > 0 ? least : 0;
  out.maximum = count > 0 ? greatest : 0;
  out.changed = false;
  out.tooManyValues = counts.TooMany();
  counts.Drain([&](int64_t v, int64_t c) { out.values.emplace_back(v, c); });
  return true;
}

template <class T>
void Store(const engine::Tile& rows, const CellStore& store, StoredRows& out) {
  if constexpr (std::is_same_v<T, float>)
    if (StoreFloatsAtOnce(rows, store, out)) return;
  if constexpr (!std::is_floating_point_v<T>)
    if (StoreIntegersAtOnce<T>(rows, store, out)) return;
  const size_t n = static_cast<size_t>(rows.Rows()) * rows.cols;
  out.cells.resize(n * sizeof(T));
  T* cells = reinterpret_cast<T*>(out.cells.data());
  const PixelRange range = store.range;
  const bool refuseNoData = store.key == "JPG" || store.key == "JP2";
  const double noData = store.noData;
  const T noDataCell = static_cast<T>(noData);
  constexpr bool kInteger = !std::is_floating_point_v<T>;
  ValueCounts& counts = ThreadValueCounts();
  // Equal values one after the other (a class raster's runs) are counted
  // at once.
  double runValue = 0;
  int64_t runLength = 0;
  int64_t count = 0;
  double minimum = 0, maximum = 0;
  bool changed = false;
  try {
    for (size_t i = 0; i < n; ++i) {
      if (!rows.valid[i]) {
        cells[i] = noDataCell;
        continue;
      }
      const double v = StoredAs<T>(rows.values[i]);
      if (v != rows.values[i]) changed = true;
      if (!range.Holds(v) || v == noData) {
        if (refuseNoData || !range.Holds(v)) CannotStore(store.key, store.type);
        changed = true;
        cells[i] = noDataCell;
        continue;
      }
      if (count == 0) out.first = minimum = maximum = v;
      ++count;
      minimum = std::min(minimum, v);
      maximum = std::max(maximum, v);
      if constexpr (kInteger) {
        if (runLength > 0 && v != runValue) counts.Add(static_cast<int64_t>(runValue), runLength), runLength = 0;
        runValue = v, ++runLength;
      }
      cells[i] = static_cast<T>(v);
    }
    if (runLength > 0) counts.Add(static_cast<int64_t>(runValue), runLength);
  } catch (...) {
    counts.Drain([](int64_t, int64_t) {});
    throw;
  }
  out.count = count;
  out.minimum = minimum;
  out.maximum = maximum;
  out.changed = changed;
  out.tooManyValues = counts.TooMany();
  counts.Drain([&](int64_t v, int64_t c) { out.values.emplace_back(v, c); });
}

// The sums over the valid stored cells, in their order. An invalid cell adds
// +0, which leaves either sum as it is (neither is ever -0), so the loop
// has no branch.
template <class T>
void SumInOrder(const T* cells, size_t n, double noData, double shift, double& s1, double& s2) {
  double a = s1, b = s2;
  for (size_t i = 0; i < n; ++i) {
    const double v = static_cast<double>(cells[i]);
    const double d = v == v && v != noData ? v - shift : 0.0;
    a += d;
    b += d * d;
  }
  s1 = a, s2 = b;
}

}  // namespace

double StoredValue(int32_t type, double v) {
  if (type == pixel_type::Float) return StoredAs<float>(v);
  if (type == pixel_type::Double) return v;
  return std::round(v);
}

void CannotStore(const std::string& key, int32_t type) {
  throw Error(err::FormatCannotStore, "RasterDataset",
              RasterFormat::FormatNameOf(key) + " cannot store " + PixelTypeName(type) +
                  " cells without damaging them; choose ESRI GRID, Imagine Image or TIFF File");
}

StoredRows StoreRows(const engine::Tile& rows, const CellStore& store) {
  StoredRows out;
  out.r0 = rows.r0;
  out.r1 = rows.r1;
  WithCellType(store.cells, [&](auto* type) { Store<std::remove_pointer_t<decltype(type)>>(rows, store, out); });
  return out;
}

void StoredSums::Add(const StoredRows& rows, const CellStore& store) {
  sums.Add(rows, [&](double shift, double& s1, double& s2) {
    WithCellType(store.cells, [&](auto* type) {
      using T = std::remove_pointer_t<decltype(type)>;
      SumInOrder(reinterpret_cast<const T*>(rows.cells.data()), rows.cells.size() / sizeof(T), store.noData, shift, s1,
                 s2);
    });
  });
  changed = changed || rows.changed;
}

void ForEachStoredRows(const BandSource& source, const CellStore& store,
                       const std::function<void(StoredRows& rows)>& inOrder) {
  source.dataset->StreamRows(
      source.band,
      [&](const engine::TilePtr& rows) -> RasterDataset::PreparedRows {
        return std::make_shared<StoredRows>(StoreRows(*rows, store));
      },
      [&](RasterDataset::PreparedRows& rows) { inOrder(*static_cast<StoredRows*>(rows.get())); });
}

}  // namespace host
