/*
 * Keeps band statistics in one map for the whole process, keyed by path and band, each entry
 * beside a stamp of the file's size and write time. Remembering stamps the path as it is at that
 * moment, so it must come after the last write to the file or folder. Recalling stamps the path
 * again and hands the entry out only if both stamps are equal. One mutex guards the map.
 */
#include "platform/host/data/raster/KnownStatistics.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

namespace host {
namespace {

struct Stamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type written;
  bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> StampOf(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    // A dataset held in a folder (an ESRI GRID): its files' total size and
    // the latest time one was written.
    Stamp s;
    bool any = false;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
      if (!entry.is_regular_file(ec)) continue;
      s.size += entry.file_size(ec);
      if (ec) return std::nullopt;
      const auto written = entry.last_write_time(ec);
      if (ec) return std::nullopt;
      // The first file's time is taken whatever it is: a default time is the clock's epoch, which
      // may lie later than real file times.
      if (!any || written > s.written) s.written = written;
      any = true;
    }
    if (ec || !any) return std::nullopt;
    return s;
  }
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  Stamp s;
  s.size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  s.written = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return s;
}

struct Entry {
  Stamp stamp;
  StatsResult stats;
};

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

std::map<std::pair<std::string, int32_t>, Entry>& Entries() {
  static std::map<std::pair<std::string, int32_t>, Entry> entries;
  return entries;
}

}  // namespace

void RememberStatistics(const std::string& path, int32_t band, const StatsResult& stats) {
  // Stamped before locking, so slow file access does not hold up other threads.
  auto stamp = StampOf(path);
  std::lock_guard lock(Mutex());
  if (!stamp) {
    // Without a stamp nothing could be checked later, so an earlier entry for this band goes too.
    Entries().erase({path, band});
    return;
  }
  Entries()[{path, band}] = Entry{*stamp, stats};
}

std::optional<StatsResult> RecallStatistics(const std::string& path, int32_t band) {
  auto stamp = StampOf(path);
  std::lock_guard lock(Mutex());
  auto it = Entries().find({path, band});
  if (it == Entries().end()) return std::nullopt;
  if (!stamp || !(it->second.stamp == *stamp)) {
    Entries().erase(it);
    return std::nullopt;
  }
  // The copy is made while the lock is still held.
  return it->second.stats;
}

}  // namespace host
