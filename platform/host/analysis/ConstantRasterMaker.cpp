/*
 * Makes a constant node on the environment's own grid and masks it; errors are rethrown under this
 * class's name.
 */
#include "platform/host/analysis/ConstantRasterMaker.h"

#include "platform/host/data/raster/Raster.h"
#include "platform/host/engine/Cellwise.h"

namespace host {

std::shared_ptr<Raster> ConstantRasterMaker::MakeConstant(double value, bool integer) {
  try {
    return Result(engine::MakeScalar(value, integer, OwnGrid()));
  } catch (const Error& e) {
    throw Error(e.number, ClassName(), e.description);
  }
}

}  // namespace host
