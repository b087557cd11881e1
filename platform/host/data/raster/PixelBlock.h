#pragma once
// Pixel blocks: a window of cells of every band of a raster, with a validity
// flag per cell. Values are held as doubles, rounded to each plane's type.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/Variant.h"

namespace host {

// A typed plane buffer, indexed (column, row).
class PixelArray : public Object {
 public:
  PixelArray(int32_t width, int32_t height, int32_t pixelType)
      : width_(width), height_(height), pixelType_(pixelType), values_(static_cast<size_t>(width) * height) {}
  std::string ClassName() const override { return "PixelArray"; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t PixelType() const { return pixelType_; }
  double Get(int32_t col, int32_t row) const { return values_[Index(col, row)]; }
  void Set(int32_t col, int32_t row, double value);  // rounded to the type
  std::vector<double>& Data() { return values_; }
  const std::vector<double>& Data() const { return values_; }

 private:
  size_t Index(int32_t col, int32_t row) const;
  int32_t width_, height_, pixelType_;
  std::vector<double> values_;
};

class PixelBlock : public Object {
 public:
  PixelBlock(int32_t width, int32_t height, std::vector<int32_t> planeTypes);
  std::string ClassName() const override { return "PixelBlock"; }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t PlaneCount() const { return static_cast<int32_t>(planes_.size()); }
  int32_t PixelType(int32_t plane) const;
  // Values are converted at the next read or put.
  void SetPixelType(int32_t plane, int32_t pixelType);
  std::shared_ptr<PixelArray> SafeArray(int32_t plane) const;  // a copy
  void PutSafeArray(int32_t plane, const PixelArray& array);
  // Empty for a NoData cell.
  Variant GetVal(int32_t plane, int32_t col, int32_t row) const;
  // Empty or Null marks the cell NoData.
  void SetVal(int32_t plane, int32_t col, int32_t row, const Variant& value);
  // Packed row-major, most significant bit first, 1 = valid.
  std::vector<uint8_t> NoDataMask(int32_t plane) const;
  // One byte per cell, 1 = valid.
  const std::vector<uint8_t>& ValidMask(int32_t plane) const;
  void SetValid(int32_t plane, int32_t col, int32_t row, bool valid);

  // Row-major plane data for reads and writes.
  std::vector<double>& Values(int32_t plane);
  std::vector<uint8_t>& Valid(int32_t plane);
  const std::vector<double>& Values(int32_t plane) const;
  // Rounds every value of the plane to its type.
  void Normalise(int32_t plane);

 private:
  struct Plane {
    int32_t pixelType;
    std::vector<double> values;
    std::vector<uint8_t> valid;
  };
  const Plane& At(int32_t plane) const;
  Plane& At(int32_t plane);
  size_t Index(int32_t col, int32_t row) const;
  int32_t width_, height_;
  std::vector<Plane> planes_;
};

// Error 20040 when rows of `cols` columns are wider than the engine holds
// (what names the raster in the message), before any buffer is made.
void RequireColumnsHeld(int64_t cols, const std::string& what);

}  // namespace host
