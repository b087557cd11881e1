/*
 * Gathers the minimum, maximum, mean, population standard deviation and optional histogram of one
 * band's valid cells. Blocks of up to 256 full-width rows are read in turn, so the buffers grow
 * with the column count, not with the row count. Recalculate caches a result without histogram and
 * marks it valid if any cell counted; the accessors throw while it is not valid.
 */
#include "platform/host/data/RasterStatistics.h"

#include <cmath>
#include <map>

#include "platform/host/data/RasterBand.h"
#include "platform/host/data/RasterDataset.h"
#include "platform/host/data/RasterFormat.h"

namespace host {

StatsResult ComputeBandStatistics(RasterBand& band, bool withHistogram) {
  auto ds = band.RasterDataset();
  const auto& g = ds->Grid();
  int32_t index = band.Index();
  bool integer = IsIntegerPixelType(ds->BandPixelType(index));
  StatsResult s;
  const int32_t step = 256;
  std::vector<double> values(static_cast<size_t>(g.cols) * step);
  std::vector<uint8_t> valid(values.size());
  // Sums are taken relative to the first valid value, which keeps precision when large values lie
  // close together. Cells 1000001 and 1000003 give s1 = 2 and s2 = 4, so the mean is 1000002 and
  // the deviation sqrt((4 - 2) / 2) = 1.
  double shift = 0, s1 = 0, s2 = 0;
  std::map<double, uint64_t> distinct;
  bool tooMany = !integer;
  auto forEach = [&](auto&& visit) {
    for (int32_t r = 0; r < g.rows; r += step) {
      int32_t h = std::min(step, g.rows - r);
      ds->ReadBlock(index, 0, r, g.cols, h, values.data(), valid.data());
      size_t n = static_cast<size_t>(g.cols) * h;
      for (size_t i = 0; i < n; ++i)
        if (valid[i]) visit(values[i]);
    }
  };
  forEach([&](double v) {
    if (s.count == 0) {
      shift = v;
      s.minimum = s.maximum = v;
    }
    ++s.count;
    s.minimum = std::min(s.minimum, v);
    s.maximum = std::max(s.maximum, v);
    double d = v - shift;
    s1 += d;
    s2 += d * d;
    if (withHistogram && !tooMany) {
      ++distinct[v];
      if (distinct.size() > 65536) tooMany = true;
    }
  });
  if (s.count == 0) return s;
  double n = static_cast<double>(s.count);
  s.mean = shift + s1 / n;
  // Rounding can push the variance slightly below zero; the clamp keeps sqrt from returning NaN.
  s.stdDev = std::sqrt(std::max(0.0, (s2 - s1 * s1 / n) / n));
  if (s.minimum == s.maximum) {
    s.mean = s.minimum;
    s.stdDev = 0;
  }
  if (!withHistogram) return s;
  // One bin per integer, with limits half a unit outside: values 3 to 5 give three bins over 2.5
  // to 5.5.
  if (integer && s.maximum - s.minimum < 65536 && !tooMany) {
    s.histMin = s.minimum - 0.5;
    s.histMax = s.maximum + 0.5;
    s.histogram.assign(static_cast<size_t>(s.maximum - s.minimum) + 1, 0);
    for (const auto& [v, c] : distinct) s.histogram[static_cast<size_t>(v - s.minimum)] += c;
    return s;
  }
  s.histMin = s.minimum;
  s.histMax = s.maximum;
  s.histogram.assign(256, 0);
  double width = (s.maximum - s.minimum) / 256.0;
  forEach([&](double v) {
    // The maximum itself computes to bin 256 and is clamped into bin 255.
    size_t bin = width > 0 ? static_cast<size_t>((v - s.minimum) / width) : 0;
    s.histogram[std::min<size_t>(bin, 255)]++;
  });
  return s;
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
