#include "platform/host/data/raster/RasterStatistics.h"

#include <gdal_priv.h>

#include <cmath>
#include <exception>
#include <map>
#include <thread>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/engine/Evaluate.h"
#include "platform/os/Files.h"
#include "platform/os/ParallelFor.h"

namespace host {

StatsResult ComputeBandStatistics(RasterBand& band, bool withHistogram) {
  auto ds = band.RasterDataset();
  const auto& g = ds->Grid();
  engine::RequireColumnsHeld(g.cols, "The raster '" + ds->Name() + "'");
  int32_t index = band.Index();
  StatsAccumulator acc(IsIntegerPixelType(ds->BandPixelType(index)), withHistogram);
  const int32_t step = 256;
  std::vector<double> values(static_cast<size_t>(g.cols) * step);
  std::vector<uint8_t> valid(values.size());
  for (int32_t r = 0; r < g.rows; r += step) {
    int32_t h = std::min(step, g.rows - r);
    ds->ReadBlock(index, 0, r, g.cols, h, values.data(), valid.data());
    size_t n = static_cast<size_t>(g.cols) * h;
    for (size_t i = 0; i < n; ++i)
      if (valid[i]) acc.Add(values[i]);
  }
  StatsResult s = acc.Result();
  if (s.count > 0 && withHistogram && s.histogram.empty()) CountEqualBins(band, s);
  return s;
}

void CountEqualBins(RasterBand& band, StatsResult& s) {
  s.histMin = s.minimum;
  s.histMax = s.maximum;
  s.histogram.assign(256, 0);
  if (s.count == 0) return;
  const EqualBins equalBins(s);
  auto ds = band.RasterDataset();
  const auto& g = ds->Grid();
  // The pieces read at a time: whole rows, or the file's own tiles, so a
  // worker holds one tile, not a strip of the whole width.
  struct Piece {
    int32_t x0, y0, w, h;
  };
  std::vector<Piece> pieces;
  auto rowSteps = [&](int32_t step) {
    for (int32_t r = 0; r < g.rows; r += step) pieces.push_back({0, r, g.cols, std::min(step, g.rows - r)});
  };
  // Counts the pieces k = first, first + stride, ... of `source` into `bins`.
  // `dropBlocks`: the source is a handle of this pass alone, whose blocks
  // would only fill GDAL's cache with a copy of the file.
  auto count = [&](RasterDataset& source, size_t first, size_t stride, std::vector<uint64_t>& bins, bool dropBlocks) {
    std::vector<double> values;
    std::vector<uint8_t> valid;
    auto* handle = dropBlocks ? static_cast<GDALDataset*>(source.GdalHandle()) : nullptr;
    for (size_t k = first; k < pieces.size(); k += stride) {
      const Piece& p = pieces[k];
      const size_t n = static_cast<size_t>(p.w) * p.h;
      values.resize(n);
      valid.resize(n);
      source.ReadBlock(band.Index(), p.x0, p.y0, p.w, p.h, values.data(), valid.data());
      if (handle) handle->GetRasterBand(band.Index() + 1)->FlushCache(false);
      for (size_t i = 0; i < n; ++i)
        if (valid[i]) bins[equalBins.Of(values[i])]++;
    }
  };
  // An engine result written out is read from its file the same way.
  const std::string file = ds->FileOfCells();
  const bool ownHandles = os::DefaultWorkerCount() > 1 && !ds->IsWritable() && !file.empty() &&
                          os::PathExists(file) && !os::IsDirectory(file);
  if (!ownHandles) {
    rowSteps(256);
    count(*ds, 0, 1, s.histogram, false);
    return;
  }
  auto* gdal = static_cast<GDALDataset*>(ds->GdalHandle());
  int blockCols = 0, blockRows = 0;
  if (gdal) gdal->GetRasterBand(band.Index() + 1)->GetBlockSize(&blockCols, &blockRows);
  if (blockCols > 0 && blockCols < g.cols && blockRows > 0) {
    for (int32_t y = 0; y < g.rows; y += blockRows)
      for (int32_t x = 0; x < g.cols; x += blockCols)
        pieces.push_back({x, y, std::min(blockCols, g.cols - x), std::min(blockRows, g.rows - y)});
  } else {
    rowSteps(256);
  }
  const int32_t workers = static_cast<int32_t>(std::min<size_t>(os::DefaultWorkerCount(), pieces.size()));
  std::vector<std::vector<uint64_t>> bins(workers, std::vector<uint64_t>(256, 0));
  // Every w-th piece from piece w, through a handle of its own: a share a
  // refused thread leaves is counted by a worker that ran.
  os::ParallelFor(workers, workers, [&](int64_t w, int32_t) {
    auto own = OpenRasterFile(nullptr, FileNameOf(file), file);
    count(*own, static_cast<size_t>(w), static_cast<size_t>(workers), bins[w], true);
  });
  for (const auto& b : bins)
    for (size_t i = 0; i < 256; ++i) s.histogram[i] += b[i];
}

void RasterStatistics::Require() const {
  if (!valid_) throw Error(err::NoValidCells, ClassName(), "Band has no valid cells");
}

double RasterStatistics::Minimum() const {
  Require();
  return stats_.minimum;
}
double RasterStatistics::Maximum() const {
  Require();
  return stats_.maximum;
}
double RasterStatistics::Mean() const {
  Require();
  return stats_.mean;
}
double RasterStatistics::StandardDeviation() const {
  Require();
  return stats_.stdDev;
}

void RasterStatistics::Recalculate() {
  if (!band_) throw Error(err::ObjectNotSet, ClassName());
  stats_ = ComputeBandStatistics(*band_, false);
  valid_ = stats_.count > 0;
}

}  // namespace host
