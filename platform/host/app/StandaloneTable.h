#pragma once
// A table of the map that is not a layer.

#include <memory>
#include <optional>
#include <string>

#include "platform/host/Error.h"
#include "platform/host/app/DataSource.h"

namespace host {

class Table;
class SelectionSet;

class StandaloneTable : public os::Object {
 public:
  std::string ClassName() const override { return "StandaloneTable"; }
  void Create(std::shared_ptr<host::Table> table);
  // From a document source; a source that does not open leaves Table() null.
  void CreateFromSource(const DataSource& source);

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::shared_ptr<host::Table> Table() const { return table_; }
  bool Valid() const { return table_ != nullptr; }
  // Why CreateFromSource's source did not open; empty when it opened.
  const std::string& OpenFailure() const { return openFailure_; }
  // An empty selection unless one was set.
  std::shared_ptr<SelectionSet> Selection();
  void SetSelection(std::shared_ptr<SelectionSet> selection) { selection_ = std::move(selection); }
  const std::optional<DataSource>& Source() const { return source_; }
  void SetSource(std::optional<DataSource> source) { source_ = std::move(source); }

 private:
  std::string name_;
  std::shared_ptr<host::Table> table_;
  std::shared_ptr<SelectionSet> selection_;
  std::optional<DataSource> source_;
  std::string openFailure_;
};

}  // namespace host
