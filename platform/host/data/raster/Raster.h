#pragma once
// A raster: a collection of bands, either all the bands of one dataset or an
// assembly of bands. Pixel blocks are read and written through it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/data/raster/RasterDataset.h"

namespace os {
class KeptWorkers;
}

namespace host {

class PixelBlock;
class PixelBlockCursor;
class RasterProperties;

class Raster : public Object,
               public Geodataset,
               public RasterBandCollection,
               public RasterSaveAs,
               public std::enable_shared_from_this<Raster> {
 public:
  Raster() = default;                                             // a new, empty raster to assemble from bands
  explicit Raster(std::shared_ptr<host::RasterDataset> dataset);  // all its bands
  std::string ClassName() const override { return "Raster"; }

  void AppendBand(std::shared_ptr<RasterBand> band);
  void Add(std::shared_ptr<RasterBand> band, int32_t index);
  int32_t BandCount() const override { return static_cast<int32_t>(bands_.size()); }
  std::shared_ptr<RasterBand> Item(int32_t index) override;
  std::shared_ptr<RasterBand> BandByName(const std::string& name);  // error 20001 when absent
  // The one dataset behind its bands; an assembly of several gets a
  // temporary dataset.
  std::shared_ptr<host::RasterDataset> RasterDataset();
  host::Envelope Extent() const override;
  std::shared_ptr<host::SpatialReference> SpatialReference() const override;

  std::shared_ptr<PixelBlockCursor> CreateCursor(PixelPair size);
  std::shared_ptr<PixelBlock> CreatePixelBlock(PixelPair size);
  void Read(PixelPair topLeft, PixelBlock& block);
  // The same, the bands of distinct datasets read at once on `workers` (one
  // caller at a time): for a large block of a stack of rasters.
  void ReadSideBySide(PixelPair topLeft, PixelBlock& block, os::KeptWorkers& workers);
  void Write(PixelPair topLeft, const PixelBlock& block);  // writable datasets only (error 20005)
  std::shared_ptr<RasterProperties> Properties();

  std::shared_ptr<host::RasterDataset> SaveAs(const std::string& name, const std::shared_ptr<Workspace>& workspace,
                                              const std::string& formatKey) override;

  // The pixel type reads and saves convert to, when set.
  std::optional<int32_t> PixelTypeOverride() const { return pixelType_; }
  void SetPixelTypeOverride(int32_t pixelType) { pixelType_ = pixelType; }
  int32_t ResampleMethod() const { return resample_; }
  void SetResampleMethod(int32_t method) { resample_ = method; }
  const RasterGrid& Grid() const;

  // The grid every band lies on; error 5 when the bands lie on different
  // grids (an assembly of such bands has no grid of its own).
  const RasterGrid& CommonGrid() const;
  // A raster keeps its bands' grid: a width, height, extent or spatial
  // reference that describes that grid is accepted and changes nothing;
  // any other value is refused (error 5), so a raster is never relabelled
  // onto cells its bands do not hold. Extents compare within a millionth of
  // a cell.
  void SetGridWidth(int32_t width) const;
  void SetGridHeight(int32_t height) const;
  void SetGridExtent(const host::Envelope& extent) const;
  void SetGridSpatialReference(const std::shared_ptr<host::SpatialReference>& sr) const;

 private:
  void ReadPlane(PixelPair topLeft, PixelBlock& block, int32_t plane);
  std::vector<std::shared_ptr<RasterBand>> bands_;
  std::shared_ptr<host::RasterDataset> dataset_;
  std::optional<int32_t> pixelType_;
  int32_t resample_ = 0;
  std::weak_ptr<RasterProperties> properties_;
};

}  // namespace host
