/*
 * Makes the GDAL dataset of a save, fills it band by band and records the statistics of the cells
 * written. StreamInto takes the stored rows in order and passes them to the sums, to the block
 * writer and, for some float bands, to a spill that gives equal bins once the extremes are known.
 * The sums it returns are what StoreStatistics writes into the bands, so the statistics describe
 * the stored cells and not the source values.
 */
#include "platform/host/data/raster/SavedBands.h"

#include <gdal_priv.h>
#include <gdal_rat.h>

#include <optional>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/BlockRowWriter.h"
#include "platform/host/data/raster/CompressionThreads.h"
#include "platform/host/data/raster/EqualBinSpill.h"
#include "platform/host/data/raster/PartialOutputs.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "platform/host/engine/Evaluate.h"

namespace host {

GDALDataset* CreateSavedDataset(const std::string& driver, const std::string& path, const RasterGrid& grid,
                                int32_t bands, int32_t type, const std::vector<double>& noData,
                                const std::vector<std::string>& options) {
  EnsureGdal();
  CplCapture capture;
  NewGdalRaster raster;
  raster.driver = driver;
  raster.path = path;
  raster.cols = grid.cols;
  raster.rows = grid.rows;
  raster.bands = bands;
  raster.gdalType = GdalTypeOf(type);
  raster.options = options;
  raster.xMin = grid.xMin;
  raster.yMax = grid.yMax;
  raster.cellX = grid.cellX;
  raster.cellY = grid.cellY;
  // Points into the grid's own spatial reference, which must outlive the creation below; null when
  // the grid has none.
  raster.sr = grid.sr ? &grid.sr->Ogr() : nullptr;
  raster.noData = noData;
  try {
    return CreateGdalDataset(raster, capture, "RasterDataset", "Cannot create '" + path + "'");
  } catch (const Error&) {
    // A driver that fails to write the header (a full disk) may leave the
    // file begun.
    DiscardPartial(driver, path);
    throw;
  }
}

std::vector<std::string> TiffOptions(int32_t type, bool compressed) {
  // Classic TIFF offsets are 32 bits wide, so GDAL is asked for BigTIFF where the file might
  // outgrow 4 GB.
  std::vector<std::string> o = {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "BIGTIFF=IF_SAFER"};
  if (compressed) {
    // Tiles are compressed independently, so the engine's workers can share
    // the deflate work without changing a byte of any tile.
    o.push_back("NUM_THREADS=" + std::to_string(GdalCompressionThreads()));
    o.push_back("COMPRESS=DEFLATE");
    // The predictor has to suit the cells: 2 takes differences of neighbouring integers, 3 is the
    // floating-point one.
    o.push_back(IsIntegerPixelType(type) ? "PREDICTOR=2" : "PREDICTOR=3");
  }
  return o;
}

bool HistogramKnown(const BandSource& source) {
  const auto known = source.dataset->KnownStatistics(source.band);
  return known && !known->histogram.empty();
}

std::vector<StoredSums> StreamInto(const std::vector<BandSource>& bands, int32_t type, GDALDataset* out,
                                   const std::vector<double>& noData, const std::string& key,
                                   std::vector<std::vector<uint64_t>>* equalBins) {
  std::vector<StoredSums> acc(bands.size(), StoredSums(IsIntegerPixelType(type)));
  // One empty entry per band, so a band whose bins are not counted here still has its place.
  if (equalBins) equalBins->assign(bands.size(), {});
  for (size_t k = 0; k < bands.size(); ++k) {
    const CellStore store{type, noData[k], key};
    std::optional<EqualBinSpill> spill;
    // Equal bins need the minimum and maximum, which are settled only after the last row, so the
    // cells go to the spill until then.
    if (equalBins && type == pixel_type::Float && !HistogramKnown(bands[k]))
      spill.emplace(SessionTempWorkspace()->PathName(),
                    static_cast<uint64_t>(out->GetRasterXSize()) * out->GetRasterYSize());
    BlockRowWriter writer(out->GetRasterBand(static_cast<int>(k) + 1), GdalTypeOf(type));
    ForEachStoredRows(bands[k], store, [&](StoredRows& rows) {
      acc[k].Add(rows, store);
      writer.Put(rows.r0, rows.r1, rows.cells.data());
      // This comes last because it moves the cells out of the rows, and both the sums and the
      // writer read them first.
      if (spill) spill->Add(std::move(rows.cells), store.noData);
    });
    writer.Finish();
    if (spill)
      if (auto bins = spill->Bins(acc[k].sums.Result())) (*equalBins)[k] = std::move(*bins);
  }
  return acc;
}

void StoreStatistics(GDALDataset* ds, const std::vector<StoredSums>& acc, bool integer) {
  for (size_t k = 0; k < acc.size(); ++k) {
    const StatsAccumulator& sums = acc[k].sums;
    // A band without a valid cell has no extremes or mean, so nothing is stored for it.
    if (sums.Count() == 0) continue;
    GDALRasterBand* b = ds->GetRasterBand(static_cast<int>(k) + 1);
    const StatsResult s = sums.Result();
    b->SetStatistics(s.minimum, s.maximum, s.mean, s.stdDev);
    if (!integer || !sums.Counted()) continue;
    // Values 0 and 70000 alone span too far for one bin each, so the histogram is empty, yet the
    // table below still gets its two rows.
    if (!s.histogram.empty()) {
      std::vector<GUIntBig> counts(s.histogram.begin(), s.histogram.end());
      b->SetDefaultHistogram(s.histMin, s.histMax, static_cast<int>(counts.size()), counts.data());
    }
    const auto values = sums.Values();
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
    rat.CreateColumn("Count", GFT_Integer, GFU_PixelCount);
    // At most 65536 kinds of values are counted, so the row count fits an int.
    rat.SetRowCount(static_cast<int>(values.size()));
    int row = 0;
    for (const auto& [v, c] : values) {
      // Through int64: a value of an unsigned 32-bit band past INT_MAX wraps
      // into an int, as the table has always held it.
      rat.SetValue(row, 0, static_cast<int>(static_cast<int64_t>(v)));
      rat.SetValue(row, 1, static_cast<int>(static_cast<int64_t>(c)));
      ++row;
    }
    b->SetDefaultRAT(&rat);
  }
}

}  // namespace host
