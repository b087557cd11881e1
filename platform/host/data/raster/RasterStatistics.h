#pragma once
// Band statistics over the valid cells (population standard deviation).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/data/raster/StatsAccumulator.h"

namespace host {

class RasterBand;

// The bin of a value among the 256 equal bins over [minimum, maximum] of
// `s` (the maximum in the last), the rule of CountEqualBins.
class EqualBins {
 public:
  explicit EqualBins(const StatsResult& s) : minimum_(s.minimum), width_((s.maximum - s.minimum) / 256.0) {}
  size_t Of(double v) const {
    const size_t bin = width_ > 0 ? static_cast<size_t>((v - minimum_) / width_) : 0;
    return std::min<size_t>(bin, 255);
  }
  double Minimum() const { return minimum_; }
  double Width() const { return width_; }

 private:
  double minimum_;
  double width_;
};

// One exact pass over a band's valid cells (double accumulation).
StatsResult ComputeBandStatistics(RasterBand& band, bool withHistogram);
// The histogram ComputeBandStatistics gives a band whose statistics `s`
// already holds: 256 equal bins over [minimum, maximum] unless an integer
// band's values were counted one by one. A file nobody writes to is read by
// all workers at once (the counts do not depend on the order).
void CountEqualBins(RasterBand& band, StatsResult& s);

class RasterStatistics : public Object {
 public:
  RasterStatistics(std::shared_ptr<RasterBand> band, bool valid, StatsResult stats)
      : band_(std::move(band)), valid_(valid), stats_(std::move(stats)) {}
  std::string ClassName() const override { return "RasterStatistics"; }
  bool IsValid() const { return valid_; }
  // Error 20030 when the band has no valid cells.
  double Minimum() const;
  double Maximum() const;
  double Mean() const;
  double StandardDeviation() const;
  // The same exact pass without the histogram.
  void Recalculate();

 private:
  void Require() const;
  std::shared_ptr<RasterBand> band_;
  bool valid_;
  StatsResult stats_;
};

}  // namespace host
