#pragma once
// The live datasets with pending work (rasters open for writing, edited
// attribute tables, buffered table writes), by canonical path. Work is
// committed before another open, listing, copy, delete or rename of the path,
// when the object goes, and at shut-down.

#include <functional>
#include <memory>
#include <mutex>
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

  // Work that reads `path` as it is now and must be done before the file
  // changes: an engine result whose statistics were asked for, still
  // evaluated from its sources, takes its cells off them first.
  void RegisterReader(const std::string& path, const std::shared_ptr<PendingWork>& work);
  // Runs the readers' work on `path` (and inside it, for folders): called
  // before the host deletes, renames or writes it.
  void CommitReaders(const std::string& path);

 private:
  struct Entry {
    std::string path;
    std::weak_ptr<PendingWork> work;
  };
  void Prune();
  static std::vector<std::shared_ptr<PendingWork>> Due(std::vector<Entry>& entries, const std::string& path);
  // Files are opened (and so committed) by the engine's and the statistics'
  // workers too.
  std::mutex mu_;
  std::vector<Entry> entries_;
  std::vector<Entry> readers_;
};

}  // namespace host
