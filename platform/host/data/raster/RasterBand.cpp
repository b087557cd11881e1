/*
 * Answers for a single band by asking the dataset it belongs to, turning its zero-based index into
 * GDAL's one-based number at the GDAL calls. Statistics take the most work: ComputeStatsAndHist
 * either leaves them pending in the dataset or keeps exact values in exact_ and stores them
 * through GDAL, and Statistics tries these sources in turn before it makes a pass of its own. The
 * properties and table objects are held by weak pointers, so callers share one while somebody
 * holds it and the band does not keep it alive.
 */
#include "platform/host/data/raster/RasterBand.h"

#include <gdal_priv.h>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/RasterFormat.h"
#include "platform/host/data/raster/RasterAttributeTable.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/raster/RasterProperties.h"
#include "platform/host/data/raster/RasterStatistics.h"

namespace host {

RasterBand::RasterBand(std::shared_ptr<host::RasterDataset> dataset, int32_t index)
    : dataset_(std::move(dataset)), index_(index) {}

RasterBand::~RasterBand() = default;

std::string RasterBand::Name() const {
  std::string d = dataset_->BandDescription(index_);
  if (!d.empty()) {
    bool unique = true;
    for (int32_t i = 0; i < dataset_->BandCount(); ++i)
      if (i != index_ && dataset_->BandDescription(i) == d) unique = false;
    if (unique) return d;
  }
  return "Band_" + std::to_string(index_ + 1);
}

int32_t RasterBand::Width() const { return dataset_->Width(); }

PixelPair RasterBand::StorageBlock() const {
  // For an engine result GdalHandle writes the cells out to a temporary file first, so asking for
  // the block can cost a whole evaluation.
  auto* gdal = static_cast<GDALDataset*>(dataset_->GdalHandle());
  int cols = 0, rows = 0;
  if (gdal && index_ < gdal->GetRasterCount()) gdal->GetRasterBand(index_ + 1)->GetBlockSize(&cols, &rows);
  return PixelPair(cols, rows);
}
int32_t RasterBand::Height() const { return dataset_->Height(); }
host::Envelope RasterBand::Extent() const { return dataset_->Extent(); }
PixelPair RasterBand::MeanCellSize() const { return dataset_->MeanCellSize(); }
std::shared_ptr<host::SpatialReference> RasterBand::SpatialReference() const { return dataset_->SpatialReference(); }

std::shared_ptr<RasterProperties> RasterBand::Properties() {
  auto p = properties_.lock();
  if (!p) {
    p = std::make_shared<RasterProperties>(shared_from_this());
    properties_ = p;
  }
  return p;
}

std::shared_ptr<RasterStatistics> RasterBand::Statistics() {
  if (exact_) return std::make_shared<RasterStatistics>(shared_from_this(), exact_->count > 0, *exact_);
  // This call may write the result out, which runs ComputeStatsAndHist on this same band and then
  // returns nothing; exact_ has been filled meanwhile, hence the second look at it below.
  if (auto s = dataset_->PendingStatistics(index_))
    return std::make_shared<RasterStatistics>(shared_from_this(), s->count > 0, *s);
  // (Written out instead: its statistics were computed on the file.)
  if (exact_) return std::make_shared<RasterStatistics>(shared_from_this(), exact_->count > 0, *exact_);
  if (auto* ds = static_cast<GDALDataset*>(dataset_->IsTemporary() ? nullptr : dataset_->GdalHandle())) {
    CplCapture quiet;
    double mn, mx, mean, sd;
    // FALSE, FALSE accepts neither approximate statistics nor a forced computation: without stored
    // ones the call does not return CE_None and the cells are read below.
    if (ds->GetRasterBand(index_ + 1)->GetStatistics(FALSE, FALSE, &mn, &mx, &mean, &sd) == CE_None) {
      StatsResult s;
      // GDAL hands back no cell count here; 1 only marks the band as having cells.
      s.count = 1;
      s.minimum = mn, s.maximum = mx, s.mean = mean, s.stdDev = sd;
      return std::make_shared<RasterStatistics>(shared_from_this(), true, s);
    }
  }
  auto s = ComputeBandStatistics(*this, false);
  return std::make_shared<RasterStatistics>(shared_from_this(), s.count > 0, s);
}

void RasterBand::ComputeStatsAndHist() {
  // An engine result is not written out for its statistics: the pass that
  // saves it, or the first reader of them, sums them over the cells as they
  // are now, so a result goes from its sources to its file in one pass.
  // (Written out first when that cannot be kept: see DeferStatistics.)
  if (dataset_->DeferStatistics(index_)) {
    // Values of an earlier pass would otherwise win over the pending ones in Statistics.
    exact_.reset();
    return;
  }
  StatsResult s;
  if (auto known = dataset_->KnownStatistics(index_)) {
    s = std::move(*known);
    // Known sums can come without bins; they are counted here and handed back, so that a later
    // call finds them complete.
    if (s.count > 0 && s.histogram.empty()) CountEqualBins(*this, s);
    dataset_->SetKnownStatistics(index_, s);
  } else {
    s = ComputeBandStatistics(*this, true);
  }
  // Kept before anything is stored, so Statistics still has the values when there is no handle or
  // the write fails.
  exact_ = std::make_shared<StatsResult>(s);
  {
    auto* ds = static_cast<GDALDataset*>(dataset_->GdalUpdateHandle());
    if (!ds) return;
    CplCapture capture;
    GDALRasterBand* b = ds->GetRasterBand(index_ + 1);
    if (s.count > 0) {
      b->SetStatistics(s.minimum, s.maximum, s.mean, s.stdDev);
      std::vector<GUIntBig> counts(s.histogram.begin(), s.histogram.end());
      b->SetDefaultHistogram(s.histMin, s.histMax, static_cast<int>(counts.size()), counts.data());
    }
    ds->FlushCache(false);
    if (capture.HadSidecarFailure()) {
      ForgetUnsavedSidecar(ds);
      ThrowError(err::WriteFailed, "RasterBand", "Cannot store the statistics of '" + dataset_->Name() + "'", &capture);
    }
  }
  // Storing a table may close and reopen the dataset's handle (IMAGINE
  // writes its tree on close), so no GDAL pointer taken above outlives this.
  if (IsIntegerPixelType(dataset_->BandPixelType(index_)) && !BandHoldsAnyTable(*this))
    BuildValueAttributeTable(*this, &s);
}

std::vector<double> RasterBand::Histogram() {
  auto s = ComputeBandStatistics(*this, true);
  return std::vector<double>(s.histogram.begin(), s.histogram.end());
}

bool RasterBand::HasTable() { return BandHasAttributeTable(*this); }

std::string RasterBand::WhyNoTable() { return WhyNoAttributeTable(*this); }

std::shared_ptr<Table> RasterBand::AttributeTable() {
  auto t = table_.lock();
  if (!t) {
    t = OpenRasterAttributeTable(shared_from_this());
    table_ = t;
  }
  return t;
}

}  // namespace host
