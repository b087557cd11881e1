#pragma once
// One band of a raster dataset.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/data/Dataset.h"
#include "platform/host/data/Geometry.h"

namespace host {

class RasterDataset;
class RasterProperties;
class RasterStatistics;
class Table;
struct StatsResult;

class RasterBand : public Object, public Geodataset, public std::enable_shared_from_this<RasterBand> {
 public:
  RasterBand(std::shared_ptr<host::RasterDataset> dataset, int32_t index);
  ~RasterBand() override;
  std::string ClassName() const override { return "RasterBand"; }

  int32_t Index() const { return index_; }
  std::shared_ptr<host::RasterDataset> RasterDataset() const { return dataset_; }
  // The GDAL description when non-empty and unique in the dataset, else
  // "Band_<index+1>".
  std::string Name() const;
  int32_t Width() const;
  int32_t Height() const;
  host::Envelope Extent() const override;
  PixelPair MeanCellSize() const;
  // The cells its file stores together (a tile, a strip of rows), which a
  // read decodes whole; 0 x 0 when the band is no file's.
  PixelPair StorageBlock() const;
  std::shared_ptr<host::SpatialReference> SpatialReference() const override;

  std::shared_ptr<RasterProperties> Properties();
  // The stored statistics (computed when the dataset has none).
  std::shared_ptr<RasterStatistics> Statistics();
  // One exact pass: statistics and histogram, stored through GDAL; an
  // integer band without a table also gets its value attribute table.
  void ComputeStatsAndHist();
  // Bin counts of the stored (or computed) histogram.
  std::vector<double> Histogram();
  bool HasTable();
  // Why the band has no table the tools can use, for a user; empty when it
  // has one.
  std::string WhyNoTable();
  std::shared_ptr<Table> AttributeTable();  // error 20001 when none

 private:
  std::shared_ptr<host::RasterDataset> dataset_;
  int32_t index_;
  std::weak_ptr<RasterProperties> properties_;
  std::weak_ptr<Table> table_;
  // The exact values of the last pass: GDAL stores statistics as text with
  // fewer digits than a double holds.
  std::shared_ptr<StatsResult> exact_;
};

}  // namespace host
