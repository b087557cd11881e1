/*
 * Searches a menu tree depth first and stops at the first command it finds.
 */
#include "platform/host/app/MenuNodes.h"

namespace host {

bool HoldsCommand(const MenuNode& node) {
  if (node.kind == MenuNode::Kind::Command) return true;
  for (const auto& child : node.children)
    if (HoldsCommand(child)) return true;
  return false;
}

}  // namespace host
