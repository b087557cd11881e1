#pragma once
// The properties of a band or a raster.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/Variant.h"
#include "platform/host/data/Geometry.h"

namespace host {

class RasterBand;
class Raster;
class SpatialReference;

class RasterProperties : public Object {
 public:
  explicit RasterProperties(std::shared_ptr<RasterBand> band) : band_(std::move(band)) {}
  explicit RasterProperties(std::shared_ptr<host::Raster> raster) : raster_(std::move(raster)) {}
  std::string ClassName() const override { return "RasterProperties"; }

  int32_t Width() const;
  int32_t Height() const;
  host::Envelope Extent() const;
  PixelPair MeanCellSize() const;
  std::shared_ptr<host::SpatialReference> SpatialReference() const;
  // On a raster: accepted only when they describe its bands' grid (see
  // Raster::SetGridWidth); on a band: error 20005.
  void SetWidth(int32_t width);
  void SetHeight(int32_t height);
  void SetExtent(const host::Envelope& extent);
  void SetSpatialReference(const std::shared_ptr<host::SpatialReference>& sr);
  // Empty when the band has none.
  Variant NoDataValue() const;
  // Writable datasets only; converted to the band's type.
  void SetNoDataValue(const Variant& value);
  int32_t PixelType() const;
  // On a raster: reads and saves convert to the type.
  void SetPixelType(int32_t pixelType);
  int32_t ResampleMethod() const;
  void SetResampleMethod(int32_t method);

 private:
  RasterBand& FirstBand() const;
  host::Raster& GridOwner(const char* property) const;
  std::shared_ptr<RasterBand> band_;
  std::shared_ptr<host::Raster> raster_;
};

}  // namespace host
