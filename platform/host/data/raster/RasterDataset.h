#pragma once
// Raster datasets: a GDAL dataset on disk or in memory, or the temporary
// dataset of an engine result. Every read goes through ReadBlock, so pixel
// blocks, statistics and saving work the same on both.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/data/Dataset.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/raster/RasterSaveAs.h"
#include "platform/host/data/raster/StatsAccumulator.h"
#include "platform/os/Files.h"

namespace host::engine {
class Node;
struct Tile;
using TilePtr = std::shared_ptr<const Tile>;
}  // namespace host::engine

namespace host {

class RasterBand;
class Raster;

// The grid of a dataset: north-up, origin at the top-left corner.
struct RasterGrid {
  double xMin = 0;
  double yMax = 0;
  double cellX = 1;
  double cellY = 1;
  int32_t cols = 0;
  int32_t rows = 0;
  std::shared_ptr<host::SpatialReference> sr;
  host::Envelope Extent() const { return host::Envelope(xMin, yMax - rows * cellY, xMin + cols * cellX, yMax); }
};

class RasterBandCollection {
 public:
  virtual ~RasterBandCollection() = default;
  virtual int32_t BandCount() const = 0;
  virtual std::shared_ptr<RasterBand> Item(int32_t index) = 0;  // error 9 out of range
};

class RasterDataset : public Dataset,
                      public Geodataset,
                      public RasterBandCollection,
                      public RasterSaveAs,
                      public std::enable_shared_from_this<RasterDataset> {
 public:
  RasterDataset(std::shared_ptr<host::Workspace> workspace, std::string name, std::string fullPath);
  ~RasterDataset() override;
  std::string ClassName() const override { return "RasterDataset"; }

  virtual std::string Format() const = 0;  // key ("TIFF", "GRID", ...; "MEM" for engine results)
  const std::string& Path() const { return FullPath(); }
  int32_t BandCount() const override = 0;
  std::shared_ptr<RasterBand> Item(int32_t index) override;
  std::shared_ptr<host::Raster> CreateDefaultRaster();
  int32_t Width() const { return Grid().cols; }
  int32_t Height() const { return Grid().rows; }
  host::Envelope Extent() const override { return Grid().Extent(); }
  PixelPair MeanCellSize() const { return PixelPair(Grid().cellX, Grid().cellY); }
  std::shared_ptr<host::SpatialReference> SpatialReference() const override { return Grid().sr; }
  // Commits pending writes (a no-op for plain files without any).
  virtual void Flush() {}
  void Commit() { Flush(); }
  void PixelToMap(int32_t col, int32_t row, double& x, double& y) const;
  void MapToPixel(double x, double y, int32_t& col, int32_t& row) const;

  std::shared_ptr<RasterDataset> SaveAs(const std::string& name, const std::shared_ptr<host::Workspace>& workspace,
                                        const std::string& formatKey) override;

  // --- for bands, rasters, statistics and the engine -----------------------
  virtual const RasterGrid& Grid() const = 0;
  virtual int32_t BandPixelType(int32_t band) const = 0;
  virtual std::optional<double> BandNoData(int32_t band) const = 0;
  virtual void SetBandNoData(int32_t band, double value);  // writable datasets only
  virtual std::string BandDescription(int32_t) const { return ""; }
  // Cells [x0, x0+w) x [y0, y0+h), row-major; cells outside the raster or
  // NoData get valid 0 and the band's NoData (0 when none).
  virtual void ReadBlock(int32_t band, int32_t x0, int32_t y0, int32_t w, int32_t h, double* values,
                         uint8_t* valid) = 0;
  virtual bool IsWritable() const { return false; }
  virtual void WriteBlock(int32_t band, int32_t x0, int32_t y0, int32_t w, int32_t h, const double* values,
                          const uint8_t* valid);
  // The engine node reading this band.
  virtual std::shared_ptr<const engine::Node> EngineNode(int32_t band) = 0;
  // The GDAL dataset (a GDALDataset*) for statistics and tables; null for
  // engine results until materialised.
  virtual void* GdalHandle() { return nullptr; }
  // Reopens the GDAL dataset in update mode (statistics, tables of HFA).
  virtual void* GdalUpdateHandle() { return GdalHandle(); }
  virtual bool IsTemporary() const { return false; }
  // Whether another file has the dataset's name now than the one it opened
  // (a DEM written anew by another program).
  virtual bool FileReplaced() const { return false; }
  // The file the dataset opened (device and inode); none for data that are
  // no plain file of their own.
  virtual std::optional<os::FileIdentity> OpenedFile() const { return std::nullopt; }

  // --- what each kind of dataset answers for itself --------------------------
  // Each run of a band's rows, top down, as `prepare` makes it on the thread
  // that has the rows, handed to `inOrder` on the calling thread in row
  // order. An engine result's rows are evaluated by all workers, and each
  // strip is prepared on its worker as soon as it is done (as
  // engine::EvaluateInStages stages it); a file's are read and prepared
  // here, in steps of rows. What `prepare` returns may be the rows
  // themselves, to be worked on in order.
  using PreparedRows = std::shared_ptr<void>;
  virtual void StreamRows(int32_t band, const std::function<PreparedRows(const engine::TilePtr& rows)>& prepare,
                          const std::function<void(PreparedRows& rows)>& inOrder);
  // The exact statistics of a band known without reading it (what
  // ComputeBandStatistics finds, with or without the histogram: empty when
  // it still needs a look at the cells); none when nothing is known. A file
  // knows the ones a save remembered (RecallStatistics), a temporary
  // dataset none, an engine result its own once written out.
  virtual std::optional<StatsResult> KnownStatistics(int32_t band);
  // Statistics ComputeStatsAndHist completed (the histogram counted): known
  // from now on by a dataset that keeps them (an engine result).
  virtual void SetKnownStatistics(int32_t, const StatsResult&) {}
  // Asked before a band's statistics are computed and stored: true when the
  // dataset sums them itself later, so there is nothing to store now (see
  // EngineRasterDataset::DeferStatistics); an engine result that cannot
  // defer them is written out first, and its statistics are computed there.
  virtual bool DeferStatistics(int32_t) { return false; }
  // Statistics deferred by DeferStatistics, summed now; none when none are
  // pending, or when the dataset had to be written out to know them (which
  // computed and stored them on its file).
  virtual std::optional<StatsResult> PendingStatistics(int32_t) { return std::nullopt; }
  // The file other handles may open to read the band's cells (all workers
  // counting its bins at once); empty when there is none: a temporary
  // dataset, an engine result not written out.
  virtual std::string FileOfCells() const;

 private:
  std::vector<std::weak_ptr<RasterBand>> bands_;
};

// Opens a raster file GDAL reads (error 20003 otherwise; rotated grids too).
std::shared_ptr<RasterDataset> OpenRasterFile(const std::shared_ptr<host::Workspace>& workspace,
                                              const std::string& name, const std::string& path, bool update = false);

// The temporary dataset of an engine result: named "tmp_<n>", format "MEM",
// in the session temp workspace. Reads evaluate the node's rows.
std::shared_ptr<RasterDataset> MakeEngineDataset(std::shared_ptr<const engine::Node> node);
// The result raster of an engine node (its band 0 is the node).
std::shared_ptr<Raster> MakeEngineResult(std::shared_ptr<const engine::Node> node);
// The node for any accepted input: a RasterDataset (band 0), a RasterBand, a
// Raster (band 0) or an engine result; anything else → error 430, null → 91.
std::shared_ptr<const engine::Node> EngineNodeOf(const std::shared_ptr<os::Object>& input);

}  // namespace host
