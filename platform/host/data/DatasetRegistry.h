#pragma once
// The live datasets with pending work (rasters open for writing, edited
// attribute tables, buffered table writes), by canonical path. Work is
// committed before another open, listing, copy, delete or rename of the path,
// when the object goes, and at shut-down.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

class PendingWork {
 public:
  virtual ~PendingWork() = default;
  virtual void CommitPending() = 0;
};

class DatasetRegistry {
 public:
  static DatasetRegistry& Instance();
  void Register(const std::string& path, const std::shared_ptr<PendingWork>& work);
  // Commits the work on `path` (and on everything inside it, for folders).
  void CommitPath(const std::string& path);
  // Commits everything; failures are returned as messages.
  std::vector<std::string> CommitAll();
  // True when a live object holds `path` open for writing.
  bool IsHeldForWriting(const std::string& path);

 private:
  struct Entry {
    std::string path;
    std::weak_ptr<PendingWork> work;
  };
  void Prune();
  std::vector<Entry> entries_;
};

}  // namespace host
