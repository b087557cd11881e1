/*
 * Makes a node of each argument, derives one grid from all three, and aligns each to it, so that
 * MakeCon combines matching cells.
 */
#include "platform/host/analysis/ConditionalOperator.h"

#include "platform/host/data/raster/Raster.h"
#include "platform/host/engine/Cellwise.h"

namespace host {

std::shared_ptr<Raster> ConditionalOperator::Con(const std::shared_ptr<Object>& cond,
                                                 const std::shared_ptr<Object>& whenTrue,
                                                 const std::shared_ptr<Object>& whenFalse) {
  const engine::NodePtr c = NodeOf(cond), t = NodeOf(whenTrue), f = NodeOf(whenFalse);
  // Without an output reference, the condition's decides unless it is a constant.
  const engine::GridSpec grid = OutputGrid({c, t, f});
  return Result(engine::MakeCon(Align(c, grid), Align(t, grid), Align(f, grid)));
}

}  // namespace host
