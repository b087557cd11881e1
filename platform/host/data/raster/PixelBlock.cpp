/*
 * Holds windows of raster cells in memory as doubles and keeps them within what each plane's pixel
 * type can store. Single values are rounded as they are set, while bulk data goes in through
 * Values and Valid and needs a call to Normalise afterwards. PixelArray carries the values of one
 * plane in or out, without the validity flags. Both classes index row by row and check every cell
 * position they are given.
 */
#include "platform/host/data/raster/PixelBlock.h"

#include <algorithm>
#include <cmath>

#include "platform/host/data/RasterFormat.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/NoTrappingMath.h"

namespace host {

namespace {
// The value as the type stores it (GDAL's rounding and clamping).
double RoundTo(int32_t type, double v) {
  if (std::isnan(v)) return v;
  switch (type) {
    case pixel_type::Float:
      return static_cast<double>(static_cast<float>(v));
    case pixel_type::Double:
      return v;
    default:
      break;
  }
  // Halves round away from zero before the clamp, so for U8 2.5 becomes 3, 300.4 becomes 255 and
  // -7 becomes 0.
  double r = std::round(v);
  switch (type) {
    case pixel_type::U8:
      return std::clamp(r, 0.0, 255.0);
    case pixel_type::U16:
      return std::clamp(r, 0.0, 65535.0);
    case pixel_type::S16:
      return std::clamp(r, -32768.0, 32767.0);
    case pixel_type::U32:
      return std::clamp(r, 0.0, 4294967295.0);
    case pixel_type::S32:
      return std::clamp(r, -2147483648.0, 2147483647.0);
    default:
      return r;
  }
}
// RoundTo of every value of a float plane, on the widest vectors the
// processor has: a NaN stays as it is.
[[gnu::target_clones("avx512f", "avx2", "default")]] QUARNEL_NO_TRAPPING_MATH void RoundToFloats(
    double* __restrict values, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const double v = values[k];
    const double rounded = static_cast<double>(static_cast<float>(v));
    // Only a NaN differs from itself. Choosing between two computed values instead of branching
    // lets the loop run on vectors, and the NaN keeps its original bits.
    values[k] = v != v ? v : rounded;
  }
}
}  // namespace

size_t PixelArray::Index(int32_t col, int32_t row) const {
  if (col < 0 || row < 0 || col >= width_ || row >= height_) throw Error(err::SubscriptOutOfRange, ClassName());
  // The row is widened before multiplying, so a large array does not overflow 32 bits. With a
  // width of 10, column 3 of row 2 is element 23.
  return static_cast<size_t>(row) * width_ + col;
}

void PixelArray::Set(int32_t col, int32_t row, double value) { values_[Index(col, row)] = RoundTo(pixelType_, value); }

PixelBlock::PixelBlock(int32_t width, int32_t height, std::vector<int32_t> planeTypes)
    : width_(width), height_(height) {
  if (width < 0 || height < 0) throw Error(err::InvalidArgument, ClassName());
  // Checked before the planes are allocated, so too wide a block fails without taking memory. The
  // new planes start with every flag 0, so each cell is NoData until it is read or set.
  engine::RequireColumnsHeld(width, "A pixel block");
  size_t n = static_cast<size_t>(width) * height;
  for (int32_t t : planeTypes)
    planes_.push_back({NormalisePixelType(t), std::vector<double>(n), std::vector<uint8_t>(n)});
}

const PixelBlock::Plane& PixelBlock::At(int32_t plane) const {
  if (plane < 0 || plane >= PlaneCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  return planes_[plane];
}
PixelBlock::Plane& PixelBlock::At(int32_t plane) {
  if (plane < 0 || plane >= PlaneCount()) throw Error(err::SubscriptOutOfRange, ClassName());
  return planes_[plane];
}

size_t PixelBlock::Index(int32_t col, int32_t row) const {
  if (col < 0 || row < 0 || col >= width_ || row >= height_) throw Error(err::SubscriptOutOfRange, ClassName());
  return static_cast<size_t>(row) * width_ + col;
}

int32_t PixelBlock::PixelType(int32_t plane) const { return At(plane).pixelType; }

// Changes only the label; the stored values keep their old rounding until Normalise or a new value
// replaces them.
void PixelBlock::SetPixelType(int32_t plane, int32_t pixelType) { At(plane).pixelType = NormalisePixelType(pixelType); }

std::shared_ptr<PixelArray> PixelBlock::SafeArray(int32_t plane) const {
  const auto& p = At(plane);
  auto array = std::make_shared<PixelArray>(width_, height_, p.pixelType);
  array->Data() = p.values;
  return array;
}

// Replaces the values and rounds them to the plane's own type, whatever the array's type is. The
// validity flags stay as they were.
void PixelBlock::PutSafeArray(int32_t plane, const PixelArray& array) {
  auto& p = At(plane);
  if (array.Width() != width_ || array.Height() != height_)
    throw Error(err::InvalidArgument, ClassName(), "The array does not match the block's size");
  p.values = array.Data();
  Normalise(plane);
}

Variant PixelBlock::GetVal(int32_t plane, int32_t col, int32_t row) const {
  const auto& p = At(plane);
  size_t i = Index(col, row);
  if (!p.valid[i]) return Variant();
  double v = p.values[i];
  // The variant's type follows the plane's. U32 goes out as a double because its upper half does
  // not fit int32, and U16 takes int32 because 65535 does not fit int16. The casts rely on values
  // already rounded into the type's range.
  switch (p.pixelType) {
    case pixel_type::Float:
    case pixel_type::Double:
    case pixel_type::U32:
      return Variant(v);
    case pixel_type::U8:
    case pixel_type::S16:
      return Variant(static_cast<int16_t>(v));
    default:
      return Variant(static_cast<int32_t>(v));
  }
}

void PixelBlock::SetVal(int32_t plane, int32_t col, int32_t row, const Variant& value) {
  auto& p = At(plane);
  size_t i = Index(col, row);
  // Only the flag is cleared; the old value stays in the plane, hidden from GetVal.
  if (value.IsEmpty() || value.IsNull()) {
    p.valid[i] = 0;
    return;
  }
  p.values[i] = RoundTo(p.pixelType, value.ToDouble());
  p.valid[i] = 1;
}

std::vector<uint8_t> PixelBlock::NoDataMask(int32_t plane) const {
  const auto& p = At(plane);
  // Rows follow each other without padding bits. Ten cells take (10 + 7) / 8 = 2 bytes, and cell 9
  // is bit 0x40 of the second byte.
  std::vector<uint8_t> out((p.valid.size() + 7) / 8, 0);
  for (size_t i = 0; i < p.valid.size(); ++i)
    if (p.valid[i]) out[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
  return out;
}

const std::vector<uint8_t>& PixelBlock::ValidMask(int32_t plane) const { return At(plane).valid; }

void PixelBlock::SetValid(int32_t plane, int32_t col, int32_t row, bool valid) {
  At(plane).valid[Index(col, row)] = valid ? 1 : 0;
}

std::vector<double>& PixelBlock::Values(int32_t plane) { return At(plane).values; }
std::vector<uint8_t>& PixelBlock::Valid(int32_t plane) { return At(plane).valid; }
const std::vector<double>& PixelBlock::Values(int32_t plane) const { return At(plane).values; }

void PixelBlock::Normalise(int32_t plane) {
  auto& p = At(plane);
  // The type is decided once, so that the float and double planes (most
  // of what is read) take a loop of whole vectors, or none.
  switch (p.pixelType) {
    case pixel_type::Double:
      return;
    case pixel_type::Float:
      RoundToFloats(p.values.data(), p.values.size());
      return;
    default:
      for (auto& v : p.values) v = RoundTo(p.pixelType, v);
  }
}

void RequireColumnsHeld(int64_t cols, const std::string& what) { engine::RequireColumnsHeld(cols, what); }

}  // namespace host
