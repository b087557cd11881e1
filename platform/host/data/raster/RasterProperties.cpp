/*
 * Serves property reads and writes for either one band or a whole raster, depending on which
 * pointer the constructor filled. Size, extent, cell size and spatial reference are read from a
 * single band, which for a raster is item 0. Grid writes go to the raster and are refused on a
 * band, whereas NoData is written to the datasets behind the bands.
 */
#include "platform/host/data/raster/RasterProperties.h"

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"

namespace host {

// Throws when there is neither a band nor a raster with bands, so callers use the reference
// unchecked.
RasterBand& RasterProperties::FirstBand() const {
  if (band_) return *band_;
  if (!raster_ || raster_->BandCount() == 0) throw Error(err::ObjectNotSet, ClassName());
  return *raster_->Item(0);
}

int32_t RasterProperties::Width() const { return FirstBand().Width(); }
int32_t RasterProperties::Height() const { return FirstBand().Height(); }
host::Envelope RasterProperties::Extent() const { return FirstBand().Extent(); }
PixelPair RasterProperties::MeanCellSize() const { return FirstBand().MeanCellSize(); }
std::shared_ptr<host::SpatialReference> RasterProperties::SpatialReference() const {
  return FirstBand().SpatialReference();
}

host::Raster& RasterProperties::GridOwner(const char* property) const {
  if (!raster_) throw Error(err::ReadOnly, ClassName(), std::string("'") + property + "' is read-only on a band");
  return *raster_;
}

void RasterProperties::SetWidth(int32_t width) { GridOwner("Width").SetGridWidth(width); }
void RasterProperties::SetHeight(int32_t height) { GridOwner("Height").SetGridHeight(height); }
void RasterProperties::SetExtent(const host::Envelope& extent) { GridOwner("Extent").SetGridExtent(extent); }
void RasterProperties::SetSpatialReference(const std::shared_ptr<host::SpatialReference>& sr) {
  GridOwner("SpatialReference").SetGridSpatialReference(sr);
}

Variant RasterProperties::NoDataValue() const {
  auto& b = FirstBand();
  auto v = b.RasterDataset()->BandNoData(b.Index());
  if (!v) return Variant();
  // The range test keeps the cast defined: a UInt32 NoData of 4294967295 exceeds 2147483647 and is
  // returned as a double.
  if (IsIntegerPixelType(b.RasterDataset()->BandPixelType(b.Index())) && *v >= -2147483648.0 && *v <= 2147483647.0)
    return Variant(static_cast<int32_t>(*v));
  return Variant(*v);
}

void RasterProperties::SetNoDataValue(const Variant& value) {
  auto set = [&](RasterBand& b) {
    auto ds = b.RasterDataset();
    int32_t type = ds->BandPixelType(b.Index());
    double v = value.ToDouble();
    if (!FitsPixelType(type, v))
      throw Error(err::Overflow, ClassName(),
                  "NoData value " + value.ToString() + " does not fit " + PixelTypeName(type));
    // Rounded to what a float32 cell can hold: 0.1 becomes 0.10000000149..., so it equals cells
    // read back as doubles.
    ds->SetBandNoData(b.Index(), type == pixel_type::Float ? static_cast<double>(static_cast<float>(v)) : v);
  };
  if (band_) return set(*band_);
  for (int32_t i = 0; raster_ && i < raster_->BandCount(); ++i) set(*raster_->Item(i));
}

int32_t RasterProperties::PixelType() const {
  // An override set on the raster hides the type its first band is stored in.
  if (raster_ && raster_->PixelTypeOverride()) return *raster_->PixelTypeOverride();
  auto& b = FirstBand();
  return b.RasterDataset()->BandPixelType(b.Index());
}

void RasterProperties::SetPixelType(int32_t pixelType) {
  if (!raster_) throw Error(err::ReadOnly, ClassName(), "'PixelType' is read-only on a band");
  raster_->SetPixelTypeOverride(NormalisePixelType(pixelType));
}

int32_t RasterProperties::ResampleMethod() const { return raster_ ? raster_->ResampleMethod() : 0; }

void RasterProperties::SetResampleMethod(int32_t method) {
  // Checked before the owner, so 3 throws even on a band, where 0 to 2 are accepted without
  // effect.
  if (method < 0 || method > 2) throw Error(err::InvalidArgument, ClassName());
  if (raster_) raster_->SetResampleMethod(method);
}

}  // namespace host
