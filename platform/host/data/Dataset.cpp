/*
 * Implements datasets as thin handles on a workspace: existence, deletion, renaming and opening
 * are passed on to it. Deletions and renames also raise a counter kept per path, which tells a
 * holder of opened data that they went away. The counter moves after the workspace call returns,
 * so an operation that throws is not counted.
 */
#include "platform/host/data/Dataset.h"

#include <map>

#include "platform/host/data/GdalSupport.h"
#include "platform/host/data/Workspace.h"

namespace host {

Dataset::Dataset(std::shared_ptr<host::Workspace> workspace, std::string name, int32_t type, std::string fullPath)
    : workspace_(std::move(workspace)), name_(std::move(name)), type_(type), fullPath_(std::move(fullPath)) {}

std::string Dataset::Category() const { return workspace_ ? workspace_->DatasetCategory(type_) : ""; }

bool Dataset::Exists() const { return workspace_ && workspace_->DatasetExists(type_, name_); }

bool Dataset::CanDelete() const { return workspace_ && Exists() && workspace_->CanDeleteDataset(*this); }

namespace {
std::map<std::string, uint64_t>& Removals() {
  static std::map<std::string, uint64_t> removals;  // by canonical path; the UI thread's only
  return removals;
}
}  // namespace

uint64_t RemovalsOf(const std::string& path) {
  const auto it = Removals().find(CanonicalPath(path));
  // A lookup with find adds no entry for a path that was never removed.
  return it == Removals().end() ? 0 : it->second;
}

void Dataset::Delete() {
  if (!CanDelete()) throw Error(err::ReadOnly, ClassName(), "'" + name_ + "' is read-only");
  // Taken while the data still exist, because CanonicalPath can follow a link only to something
  // that is there.
  const std::string path = CanonicalPath(fullPath_);
  workspace_->DeleteDataset(*this);
  ++Removals()[path];
}

void Dataset::Rename(const std::string& newName) {
  if (!workspace_) throw Error(err::ObjectNotSet, ClassName());
  // A change of case alone, 'Roads' to 'roads', passes, since the match found may be this dataset
  // itself.
  if (workspace_->DatasetExists(type_, newName) && !IEquals(newName, name_))
    throw Error(err::AlreadyExists, ClassName(),
                "Dataset '" + newName + "' already exists in '" + workspace_->PathName() + "'");
  if (!CanDelete()) throw Error(err::ReadOnly, ClassName(), "'" + name_ + "' is read-only");
  const std::string path = CanonicalPath(fullPath_);
  workspace_->RenameDataset(*this, newName);
  ++Removals()[path];
  fullPath_ = workspace_->DatasetPath(newName, type_);
  name_ = newName;
}

bool Dataset::IsSameDataset(const Dataset& other) const {
  return CanonicalPath(fullPath_) == CanonicalPath(other.fullPath_);
}

std::shared_ptr<Dataset> DatasetName::Open() const {
  if (!workspace_) throw Error(err::ObjectNotSet, ClassName());
  return workspace_->OpenDataset(type_, name_);
}

}  // namespace host
