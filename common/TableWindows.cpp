/*
 * Wraps the table in one standalone table object that serves both the focus map's table list and
 * the window, so both refer to the same object. The window gets its table, application and options
 * before it is shown.
 */
#include "common/TableWindows.h"

#include "platform/host/app/Map.h"
#include "platform/host/app/MapDocument.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/app/TableWindow.h"
#include "platform/host/data/table/Table.h"

namespace quarnel {

void ShowStandaloneTable(const ToolContext& context, const std::shared_ptr<host::Table>& table) {
  auto standalone = std::make_shared<host::StandaloneTable>();
  standalone->Create(table);
  context.Document->FocusMap()->AddStandaloneTable(standalone);
  context.Document->UpdateContents();
  auto window = std::make_shared<host::TableWindow>();
  window->SetTable(standalone);
  window->SetApplication(context.Application);
  window->SetSelectionAction(2);
  window->SetShowAliasNames(true);
  window->SetFieldOrder(0);
  window->Show(true);
}

}  // namespace quarnel
