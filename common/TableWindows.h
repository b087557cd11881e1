#pragma once
// A finished table shown to the user: added to the focus map's tables and
// opened in a table window.

#include <memory>

#include "common/ToolContext.h"

namespace host {
class Table;
}

namespace quarnel {

void ShowStandaloneTable(const ToolContext& context, const std::shared_ptr<host::Table>& table);

}  // namespace quarnel
