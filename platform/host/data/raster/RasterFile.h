#pragma once
// Raster datasets behind the public face: GDAL files and engine results.

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/data/DatasetRegistry.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterStatistics.h"
#include "platform/host/engine/Node.h"
#include "platform/os/Files.h"

class GDALDataset;

namespace host::engine {
struct KeptBetweenEvaluations;
}

namespace host {

class FileRasterDataset : public RasterDataset {
 public:
  FileRasterDataset(std::shared_ptr<host::Workspace> workspace, std::string name, std::string path,
                    GDALDataset* dataset, bool writable, bool temporary = false);
  ~FileRasterDataset() override;
  std::string Format() const override { return format_; }
  int32_t BandCount() const override;
  const RasterGrid& Grid() const override { return grid_; }
  int32_t BandPixelType(int32_t band) const override;
  std::optional<double> BandNoData(int32_t band) const override;
  void SetBandNoData(int32_t band, double value) override;
  std::string BandDescription(int32_t band) const override;
  void ReadBlock(int32_t band, int32_t x0, int32_t y0, int32_t w, int32_t h, double* values, uint8_t* valid) override;
  bool IsWritable() const override { return writable_; }
  void WriteBlock(int32_t band, int32_t x0, int32_t y0, int32_t w, int32_t h, const double* values,
                  const uint8_t* valid) override;
  std::shared_ptr<const engine::Node> EngineNode(int32_t band) override;
  void* GdalHandle() override { return dataset_; }
  void* GdalUpdateHandle() override;
  void Flush() override;
  bool IsTemporary() const override { return temporary_; }
  bool FileReplaced() const override;
  std::optional<os::FileIdentity> OpenedFile() const override { return identity_; }
  void SetFormat(std::string key) { format_ = std::move(key); }
  // The file the handle reads (a scratch file for formats written at commit).
  void SetReadPath(std::string path) { readPath_ = std::move(path); }
  // Read-only handles drop each block row from GDAL's cache once the stream
  // is past it: kept, a pass over a large file fills the cache with a copy
  // of it that nothing reads again.
  void StreamRows(int32_t band, const std::function<PreparedRows(const engine::TilePtr& rows)>& prepare,
                  const std::function<void(PreparedRows& rows)>& inOrder) override;

 protected:
  // Writes out (when changed) and drops from GDAL's cache the band's block
  // rows that lie wholly above `row`; those dropped before are not visited
  // again. A cell of them read or written later is read from the file.
  void DropBlockRowsAbove(int32_t band, int32_t row);

 private:
  GDALDataset* dataset_;
  bool writable_;
  // The handle was reopened in update mode only to store statistics and
  // tables (IMAGINE keeps them in the file): cells stay read-only.
  bool metadataUpdate_ = false;
  bool temporary_;
  std::string format_;
  std::string readPath_;
  RasterGrid grid_;
  // Per band: the block rows dropped from the top down so far.
  std::vector<int32_t> droppedBlockRows_;
  // The file opened, which the engine's reads of the dataset must find
  // under its name.
  std::optional<os::FileIdentity> identity_;
};

// Reads the grid of an open GDAL dataset (error 20003 for rotated grids).
RasterGrid GridOfGdal(GDALDataset& dataset, const std::string& path);

class EngineRasterDataset : public RasterDataset {
 public:
  EngineRasterDataset(std::shared_ptr<const engine::Node> node, std::string name);
  ~EngineRasterDataset() override;
  std::string Format() const override { return "MEM"; }
  int32_t BandCount() const override { return 1; }
  const RasterGrid& Grid() const override { return grid_; }
  int32_t BandPixelType(int32_t) const override { return node_->PixelType(); }
  std::optional<double> BandNoData(int32_t) const override { return node_->NoData(); }
  void ReadBlock(int32_t band, int32_t x0, int32_t y0, int32_t w, int32_t h, double* values, uint8_t* valid) override;
  std::shared_ptr<const engine::Node> EngineNode(int32_t) override { return node_; }
  void* GdalHandle() override;
  bool IsTemporary() const override { return true; }
  bool CanDelete() const override { return true; }
  void Delete() override { name_.clear(); }
  // Rows are evaluated by all workers (a materialised result's node reads
  // its file); a constant's are made in steps of rows.
  void StreamRows(int32_t band, const std::function<PreparedRows(const engine::TilePtr& rows)>& prepare,
                  const std::function<void(PreparedRows& rows)>& inOrder) override;
  // The exact statistics of the cells, summed in row order while Materialise
  // wrote them (what a pass over the written file finds), with the histogram
  // once it is known; nothing before Materialise or for a constant.
  std::optional<StatsResult> KnownStatistics(int32_t band) override;
  void SetKnownStatistics(int32_t band, const StatsResult& s) override;
  // Statistics asked for without writing the result out: they are summed
  // over the cells as they are now by the pass that saves the result, or by
  // the first reader of them. Until then a change the host makes to a file
  // the result reads (delete, rename, write) writes the result out first,
  // statistics and all. Not deferred (false) for a constant, a result
  // written out already, or one that reads a file held open for writing:
  // the result is then written out (Materialise).
  bool DeferStatistics(int32_t band) override;
  // The statistics of the cells once deferred: from one evaluation summed
  // in row order (StatisticsOfCells).
  std::optional<StatsResult> PendingStatistics(int32_t band) override;
  // The file the cells were written to (empty before Materialise).
  std::string FileOfCells() const override;
  // Evaluates the node into a tiled GTiff in the session temp folder and
  // reads from it from then on.
  void Materialise();
  // The statistics of the cells, from one evaluation summed in row order
  // (what a pass over the written file finds); none when a cell is not held
  // as its pixel type holds it: the result is then written out and its
  // statistics computed there.
  std::optional<StatsResult> StatisticsOfCells();
  bool IsMaterialised() const { return materialised_ != nullptr; }
  // Rows of the node evaluated for reads so far: a raster read row by row
  // evaluates each row once (the last strips stay cached).
  int64_t EvaluatedRows() const { return evaluatedRows_; }

 private:
  const engine::Tile& StripTile(int32_t index);
  // The kept state for a direct read from row y0, taken: the one kept when
  // the last read ended there, else a new one.
  std::shared_ptr<engine::KeptBetweenEvaluations> TakeKeptFor(int32_t y0);
  // DeferStatistics' test: the statistics can be left to a later pass.
  bool CanDeferStatistics();
  std::shared_ptr<const engine::Node> node_;
  RasterGrid grid_;
  int32_t stripRows_;
  std::list<std::pair<int32_t, std::shared_ptr<engine::Tile>>> cache_;  // last 4 strips, most recent first
  std::shared_ptr<FileRasterDataset> materialised_;
  std::optional<StatsResult> known_;
  std::shared_ptr<PendingWork> pendingStatistics_;
  int64_t evaluatedRows_ = 0;
  // Kept from a direct read of whole rows to the next one that goes on
  // where it ended (a pass reading batch after batch); let go at the last
  // row, and before the host changes a file the node reads.
  std::mutex keptMu_;  // (the host may let it go from another thread)
  std::shared_ptr<engine::KeptBetweenEvaluations> kept_;
  std::shared_ptr<PendingWork> dropKept_;
  int32_t keptFrom_ = -1;  // the row the kept state's next read starts at
};

// The NoData value a new dataset of the type gets when the source has none
// that fits.
double DefaultNoDataFor(int32_t pixelType);

}  // namespace host
