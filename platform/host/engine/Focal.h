#pragma once
// Focal statistics over a neighbourhood given as row runs: cost per cell
// grows with the number of runs, not with the neighbourhood's area.

#include "platform/host/engine/FocalShape.h"
#include "platform/host/engine/Node.h"

namespace host::engine {

enum class FocalStatistic : int32_t { Mean = 3, StandardDeviation = 8 };

// Float32 result on the input's grid. ignoreNoData: the statistic of the
// window's valid cells (NoData when there is none); otherwise any NoData cell
// in the window makes the cell NoData. Cells outside the raster are not part
// of any window. The standard deviation is the population one; a window whose
// valid values are all equal gives that value and 0 exactly.
// Error 20040 "The neighborhood holds no cell" when runs is empty.
NodePtr MakeFocal(NodePtr input, FocalStatistic statistic, std::vector<RowRun> runs, bool ignoreNoData);
// The same with the columns worked in strips of `stripColumns` (0: as wide
// as suits the cache): the results never depend on it.
NodePtr MakeFocal(NodePtr input, FocalStatistic statistic, std::vector<RowRun> runs, bool ignoreNoData,
                  int32_t stripColumns);

}  // namespace host::engine
