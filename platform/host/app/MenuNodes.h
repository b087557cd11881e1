#pragma once
// Questions about the menu model that every presenter of it asks.

#include "platform/host/app/Application.h"

namespace host {

// Whether a node is a command or holds one somewhere below it: a menu whose
// commands are all still to come would only be a dead end, so it is not shown.
bool HoldsCommand(const MenuNode& node);

}  // namespace host
