/*
 * Binds a table to its data, from an open table or from a stored source, and keeps that source for
 * reopening. A name already set is kept.
 */
#include "platform/host/app/StandaloneTable.h"

#include "platform/host/data/table/Table.h"

namespace host {

void StandaloneTable::Create(std::shared_ptr<host::Table> table) {
  if (!table) throw Error(err::ObjectNotSet, ClassName());
  table_ = std::move(table);
  if (name_.empty()) name_ = table_->Name();
  source_ = SourceOfDataset(*table_);
}

void StandaloneTable::CreateFromSource(const DataSource& source) {
  source_ = source;
  if (name_.empty()) name_ = source.dataset;
  openFailure_.clear();
  try {
    table_ = OpenTableSource(source);
  } catch (const std::exception& e) {
    // A failed reopening also drops the table held before, so Valid turns false.
    table_.reset();
    openFailure_ = e.what();
  }
}

std::shared_ptr<SelectionSet> StandaloneTable::Selection() {
  if (!selection_) selection_ = std::make_shared<SelectionSet>(table_, std::vector<int32_t>{});
  return selection_;
}

}  // namespace host
