/*
 * Keeps two lists of weak references to pending work, writers and readers, each entry under a
 * canonical path, and runs the work on request. The lists are touched under one mutex, while the
 * work runs after it is released, on references copied out beforehand. Each call that takes the
 * lock first drops expired entries, so objects need not unregister.
 */
#include "platform/host/data/DatasetRegistry.h"

#include <exception>
#include <mutex>

#include "platform/host/data/GdalSupport.h"

namespace host {

DatasetRegistry& DatasetRegistry::Instance() {
  static DatasetRegistry registry;
  return registry;
}

void DatasetRegistry::Prune() {
  std::erase_if(entries_, [](const Entry& e) { return e.work.expired(); });
  std::erase_if(readers_, [](const Entry& e) { return e.work.expired(); });
}

std::vector<std::shared_ptr<PendingWork>> DatasetRegistry::Due(std::vector<Entry>& entries, const std::string& path) {
  std::string canonical = CanonicalPath(path);
  std::vector<std::shared_ptr<PendingWork>> due;
  for (const auto& e : entries) {
    // Matches the path itself or anything below it. The test for '/' after the prefix makes
    // /data/a match /data/a/b but not /data/ab.
    bool inside =
        e.path == canonical || (e.path.size() > canonical.size() &&
                                e.path.compare(0, canonical.size(), canonical) == 0 && e.path[canonical.size()] == '/');
    if (inside)
      if (auto w = e.work.lock()) due.push_back(w);
  }
  return due;
}

void DatasetRegistry::Register(const std::string& path, const std::shared_ptr<PendingWork>& work) {
  std::lock_guard lock(mu_);
  Prune();
  std::string canonical = CanonicalPath(path);
  for (const auto& e : entries_)
    if (e.path == canonical && e.work.lock() == work) return;
  entries_.push_back({canonical, work});
}

void DatasetRegistry::CommitPath(const std::string& path) {
  std::vector<std::shared_ptr<PendingWork>> due;
  {
    std::lock_guard lock(mu_);
    Prune();
    due = Due(entries_, path);
  }
  // Runs outside the lock, since mu_ is not recursive and the work may call the registry again. An
  // exception leaves the loop, and the remaining work stays registered.
  for (auto& w : due) w->CommitPending();
}

void DatasetRegistry::RegisterReader(const std::string& path, const std::shared_ptr<PendingWork>& work) {
  std::lock_guard lock(mu_);
  Prune();
  std::string canonical = CanonicalPath(path);
  for (const auto& e : readers_)
    if (e.path == canonical && e.work.lock() == work) return;
  readers_.push_back({canonical, work});
}

void DatasetRegistry::CommitReaders(const std::string& path) {
  std::vector<std::shared_ptr<PendingWork>> due;
  {
    std::lock_guard lock(mu_);
    Prune();
    if (readers_.empty()) return;
    due = Due(readers_, path);
  }
  for (auto& w : due) w->CommitPending();
}

std::vector<std::string> DatasetRegistry::CommitAll() {
  std::vector<Entry> copy;
  {
    std::lock_guard lock(mu_);
    Prune();
    copy = entries_;
  }
  std::vector<std::string> failures;
  for (const auto& e : copy) {
    // The copy holds weak references, so an object that went in the meantime is skipped.
    if (auto w = e.work.lock()) {
      try {
        w->CommitPending();
      } catch (const std::exception& ex) {
        // Recording the message lets the remaining entries still be committed.
        failures.push_back(e.path + ": " + ex.what());
      }
    }
  }
  return failures;
}

bool DatasetRegistry::IsHeldForWriting(const std::string& path) {
  std::lock_guard lock(mu_);
  Prune();
  std::string canonical = CanonicalPath(path);
  for (const auto& e : entries_)
    if (e.path == canonical && !e.work.expired()) return true;
  return false;
}

}  // namespace host
