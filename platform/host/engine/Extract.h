#pragma once
// Keeping the cells whose value is one of a set.

#include <vector>

#include "platform/host/engine/Node.h"

namespace host::engine {

// Cells whose value equals one of `values` (compared exactly) keep it; all
// others are NoData. The input's pixel type and NoData.
NodePtr MakeExtract(NodePtr input, std::vector<double> values);

}  // namespace host::engine
