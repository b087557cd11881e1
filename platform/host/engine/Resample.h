#pragma once
// Bringing a node onto another grid of the same spatial reference.

#include "platform/host/engine/Node.h"

namespace host::engine {

// Nearest neighbour by index maps: each target cell takes the input cell
// containing its centre (floor rule); centres outside the input are NoData.
// Returns input itself when the grids already match, and scalars unchanged.
NodePtr MakeResample(NodePtr input, const GridSpec& target);

}  // namespace host::engine
