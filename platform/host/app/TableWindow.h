#pragma once
// Table windows: nothing is displayed; the state is kept, recorded and
// stored with the document ("tableWindows").

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/Error.h"

namespace host {

class Application;
class FeatureLayer;
class SelectionSet;
class StandaloneTable;
class Table;

class TableWindow : public os::Object, public std::enable_shared_from_this<TableWindow> {
 public:
  std::string ClassName() const override { return "TableWindow"; }

  void SetTable(std::shared_ptr<host::StandaloneTable> table);
  void SetTable(std::shared_ptr<host::Table> table);
  void SetLayer(std::shared_ptr<FeatureLayer> layer);
  void SetApplication(std::shared_ptr<host::Application> application);
  void SetSelectionAction(int32_t action);
  void SetShowAliasNames(bool show);
  void SetFieldOrder(int32_t order);
  void SetSelectionSet(std::shared_ptr<host::SelectionSet> set);
  void Show(bool visible);
  void Refresh();
  bool Visible() const { return visible_; }
  // The name the document keeps the window under.
  std::string TableName() const;

  // An open (shown) window of the layer or table, or null.
  static std::shared_ptr<TableWindow> FindViaLayer(const std::shared_ptr<FeatureLayer>& layer);
  static std::shared_ptr<TableWindow> FindViaTable(const std::shared_ptr<os::Object>& table);

 private:
  void StoreState();
  std::shared_ptr<host::StandaloneTable> standalone_;
  std::shared_ptr<host::Table> table_;
  std::shared_ptr<FeatureLayer> layer_;
  std::weak_ptr<host::Application> application_;
  std::shared_ptr<host::SelectionSet> selection_;
  int32_t selectionAction_ = 0;
  bool showAliasNames_ = false;
  int32_t fieldOrder_ = 0;
  bool visible_ = false;
};

// The same window, opened on a feature layer.
class LayerTableWindow : public TableWindow {
 public:
  std::string ClassName() const override { return "LayerTableWindow"; }
};

}  // namespace host
