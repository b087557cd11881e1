/*
 * Turns the TPI and slope surfaces into one raster of class numbers. It checks its input, makes a
 * constant raster for each class value and threshold, compares the surfaces with the thresholds,
 * and nests the choices from the innermost outwards. The test against A is applied last and so
 * overrides the others.
 */
#include "tools/slope_position/SlopeClassTree.h"

#include "common/ErrorHandling.h"
#include "platform/host/analysis/ConditionalOperator.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/RasterMathOperator.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "tools/tpi/TPI_Code.h"

namespace quarnel {
namespace {

using Dataset = std::shared_ptr<host::RasterDataset>;

// Checks each operation's result at once, so a failure is raised where it happens and not when the
// next operation uses it.
Dataset Of(const std::shared_ptr<host::Raster>& raster) {
  if (!raster) RaiseError(host::err::ObjectNotSet, "The raster operation returned no raster", kTPICodeSource);
  return raster->RasterDataset();
}

}  // namespace

std::shared_ptr<host::RasterDataset> BuildSlopeClassTree(int classCount, const Dataset& tpi, const Dataset& slope,
                                                         const SlopeClassThresholds& thresholds,
                                                         host::ConstantRasterMaker& constants,
                                                         host::RasterMathOperator& logical,
                                                         host::ConditionalOperator& conditional) {
  // Any count other than 6 gets 2 here; unsupported counts are rejected by the next check.
  const size_t tpiCount = classCount == 6 ? 4 : 2;
  if ((classCount != 3 && classCount != 4 && classCount != 6) || thresholds.tpi.size() != tpiCount)
    RaiseError(host::err::InvalidArgument, "Invalid slope-position class count or thresholds", kTPICodeSource);
  if (!tpi) RaiseError(host::err::ObjectNotSet, "No TPI surface was built", kTPICodeSource);
  if (classCount != 3 && !slope) RaiseError(host::err::ObjectNotSet, "No slope surface was built", kTPICodeSource);

  // Class values first, then the TPI thresholds, then the slope threshold.
  std::vector<Dataset> value(static_cast<size_t>(classCount) + 1);
  // Element 0 stays null so that value[k] is the raster of class k.
  for (int k = 1; k <= classCount; ++k) value[k] = Of(constants.MakeConstant(k, true));
  std::vector<Dataset> split;
  for (double t : thresholds.tpi) split.push_back(Of(constants.MakeConstant(t, false)));
  Dataset s = classCount == 3 ? nullptr : Of(constants.MakeConstant(thresholds.slope, false));

  auto atMost = [&](const Dataset& surface, const Dataset& limit) { return Of(logical.LessThanEqual(surface, limit)); };
  auto choose = [&](const Dataset& test, const Dataset& yes, const Dataset& no) {
    return Of(conditional.Con(test, yes, no));
  };

  // With A = -1 and B = 1, a TPI of 1 fails t1 and passes t2, giving class 2; -1 passes t1 and
  // gives class 1.
  if (classCount == 3) {
    auto t1 = atMost(tpi, split[0]);
    auto t2 = atMost(tpi, split[1]);
    auto c1 = choose(t2, value[2], value[3]);
    return choose(t1, value[1], c1);
  }
  // With A = -1, B = 1 and S = 5, a TPI of 0 on a slope of 8 fails t3, so c1 is 3; t2 holds and t1
  // does not, so 3 remains.
  if (classCount == 4) {
    auto t1 = atMost(tpi, split[0]);
    auto t2 = atMost(tpi, split[1]);
    auto t3 = atMost(slope, s);
    auto c1 = choose(t3, value[2], value[3]);
    auto c2 = choose(t2, c1, value[4]);
    return choose(t1, value[1], c2);
  }
  auto t1 = atMost(tpi, split[0]);
  auto t2 = atMost(tpi, split[1]);
  auto t3 = atMost(tpi, split[2]);
  auto t4 = atMost(slope, s);
  auto c1 = choose(t4, value[3], value[4]);
  auto t5 = atMost(tpi, split[3]);
  auto c2 = choose(t5, value[5], value[6]);
  auto c3 = choose(t3, c1, c2);
  auto c4 = choose(t2, value[2], c3);
  // If A is above B, class 2 gets no cells: every value that passes t2 has also passed t1.
  return choose(t1, value[1], c4);
}

}  // namespace quarnel
