/*
 * Computes a focal mean or standard deviation: the input is aligned to the output grid, the
 * neighbourhood becomes cell runs on that grid, and both go into one engine node.
 */
#include "platform/host/analysis/NeighborhoodOperator.h"

#include "platform/host/data/raster/Raster.h"
#include "platform/host/engine/Focal.h"

namespace host {

std::shared_ptr<Raster> NeighborhoodOperator::FocalStatistics(const std::shared_ptr<Object>& input, int32_t statistic,
                                                              const Neighborhood& neighborhood, bool ignoreNoData) {
  if (statistic != focal_statistic::Mean && statistic != focal_statistic::StandardDeviation)
    throw Error(err::EngineInvalid, ClassName(), "Unsupported focal statistic " + std::to_string(statistic));
  const engine::NodePtr in = NodeOf(input);
  const engine::NodePtr aligned = Align(in, OutputGrid({in}));
  const engine::GridSpec& g = aligned->Grid();
  // Uses the aligned grid's cell size, not the input's: the sizes are in map units, so the cells
  // they cover change when the environment sets another cell size.
  std::vector<engine::RowRun> runs = neighborhood.Runs(g.cx, g.cy, g.cols, g.rows);
  if (runs.empty()) throw Error(err::EngineInvalid, ClassName(), "The neighborhood holds no cell");
  return Result(
      engine::MakeFocal(aligned, static_cast<engine::FocalStatistic>(statistic), std::move(runs), ignoreNoData));
}

}  // namespace host
