#include "platform/host/engine/BlockRowCache.h"

#include <utility>

namespace host::engine {

std::shared_ptr<const BlockRow> BlockRowCache::Get(int32_t index, size_t capacity, const Decode& decode) {
  std::unique_lock lock(mu_);
  for (auto it = rows_.find(index); it != rows_.end(); it = rows_.find(index)) {
    std::shared_ptr<Entry> entry = it->second;  // held: it stays while waited for
    decoded_.wait(lock, [&] { return !entry->decoding; });
    if (entry->ready) return {entry, &entry->row};
    // Its decoder failed and dropped it: decode it here.
  }
  auto entry = std::make_shared<Entry>();
  MakeRoom(capacity, entry->row);
  rows_.emplace(index, entry);
  lock.unlock();
  try {
    decode(index, entry->row);
  } catch (...) {
    lock.lock();
    rows_.erase(index);
    entry->decoding = false;
    decoded_.notify_all();
    throw;
  }
  lock.lock();
  entry->decoding = false;
  entry->ready = true;
  decoded_.notify_all();
  return {entry, &entry->row};
}

size_t BlockRowCache::Held() const {
  std::lock_guard lock(mu_);
  return rows_.size();
}

void BlockRowCache::MakeRoom(size_t capacity, BlockRow& reuse) {
  // Only the cache's own reference left (checked under the lock every new
  // reference is taken under): no worker holds the row, none can take it.
  for (auto it = rows_.begin(); it != rows_.end() && rows_.size() >= std::max<size_t>(capacity, 1);) {
    if (it->second.use_count() == 1 && it->second->ready) {
      if (reuse.floats.capacity() == 0 && reuse.doubles.capacity() == 0) {
        reuse.floats = std::move(it->second->row.floats);
        reuse.doubles = std::move(it->second->row.doubles);
      }
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace host::engine
