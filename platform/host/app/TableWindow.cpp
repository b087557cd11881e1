/*
 * Holds the settings of a table window and logs the calls made on it. Show enters the window in a
 * process-wide list of visible windows, which the two Find functions search by layer or table, and
 * copies its settings into the document. The setters do not store the settings themselves, so a
 * later change reaches the document with the next StoreState.
 */
#include "platform/host/app/TableWindow.h"

#include <algorithm>
#include <vector>

#include "platform/host/CallLog.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/Layer.h"
#include "platform/host/app/StandaloneTable.h"
#include "platform/host/data/table/Table.h"

namespace host {

namespace {

// Weak references, so the list does not keep a window alive; Prune clears out the expired ones.
std::vector<std::weak_ptr<TableWindow>>& OpenWindows() {
  static std::vector<std::weak_ptr<TableWindow>> windows;
  return windows;
}

// Drops windows that are gone or hidden, so the searches that follow it meet visible windows only.
void Prune() {
  auto& windows = OpenWindows();
  windows.erase(std::remove_if(windows.begin(), windows.end(),
                               [](const std::weak_ptr<TableWindow>& w) {
                                 auto window = w.lock();
                                 return !window || !window->Visible();
                               }),
                windows.end());
}

}  // namespace

void TableWindow::SetTable(std::shared_ptr<host::StandaloneTable> table) {
  standalone_ = std::move(table);
  RecordCall(ClassName(), "SetTable", TableName());
}

void TableWindow::SetTable(std::shared_ptr<host::Table> table) {
  table_ = std::move(table);
  RecordCall(ClassName(), "SetTable", TableName());
}

void TableWindow::SetLayer(std::shared_ptr<FeatureLayer> layer) {
  layer_ = std::move(layer);
  RecordCall(ClassName(), "SetLayer", TableName());
}

void TableWindow::SetApplication(std::shared_ptr<host::Application> application) {
  application_ = application;
  RecordCall(ClassName(), "SetApplication");
}

void TableWindow::SetSelectionAction(int32_t action) {
  selectionAction_ = action;
  RecordCall(ClassName(), "SetSelectionAction", std::to_string(action));
}

void TableWindow::SetShowAliasNames(bool show) {
  showAliasNames_ = show;
  RecordCall(ClassName(), "SetShowAliasNames", show ? "true" : "false");
}

void TableWindow::SetFieldOrder(int32_t order) {
  fieldOrder_ = order;
  RecordCall(ClassName(), "SetFieldOrder", std::to_string(order));
}

void TableWindow::SetSelectionSet(std::shared_ptr<host::SelectionSet> set) {
  selection_ = std::move(set);
  RecordCall(ClassName(), "SetSelectionSet");
}

// A standalone table takes precedence over a layer, and a layer over a plain table; the name is
// empty when none is set.
std::string TableWindow::TableName() const {
  if (standalone_) return standalone_->Name();
  if (layer_) return layer_->Name();
  if (table_) return table_->Name();
  return "";
}

void TableWindow::Show(bool visible) {
  visible_ = visible;
  RecordCall(ClassName(), "Show", visible ? "true" : "false");
  // visible_ is already updated, so hiding a window removes its own entry here.
  Prune();
  if (visible) OpenWindows().push_back(weak_from_this());
  StoreState();
}

void TableWindow::Refresh() { RecordCall(ClassName(), "Refresh", TableName()); }

void TableWindow::StoreState() {
  auto application = application_.lock();
  // The state is filed in the document under the table's name, so without an application or a name
  // there is nowhere to put it.
  if (!application || TableName().empty()) return;
  auto& states = application->Document()->TableWindows();
  // One entry per name: storing again replaces the earlier state, and windows whose tables share a
  // name share the entry.
  auto it =
      std::find_if(states.begin(), states.end(), [&](const TableWindowState& s) { return s.table == TableName(); });
  TableWindowState state{TableName(), selectionAction_, showAliasNames_, fieldOrder_, visible_};
  if (it == states.end())
    states.push_back(state);
  else
    *it = state;
}

std::shared_ptr<TableWindow> TableWindow::FindViaLayer(const std::shared_ptr<FeatureLayer>& layer) {
  Prune();
  for (const auto& w : OpenWindows())
    if (auto window = w.lock(); window && layer && window->layer_ == layer) return window;
  return nullptr;
}

std::shared_ptr<TableWindow> TableWindow::FindViaTable(const std::shared_ptr<os::Object>& table) {
  Prune();
  for (const auto& w : OpenWindows()) {
    auto window = w.lock();
    // A null table must not be compared, since it would equal the unset standalone_ or table_ of
    // an unrelated window.
    if (!window || !table) continue;
    if (window->standalone_ == table || window->table_ == table) return window;
  }
  return nullptr;
}

}  // namespace host
