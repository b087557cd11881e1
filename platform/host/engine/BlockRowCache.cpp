#include "platform/host/engine/BlockRowCache.h"

#include <algorithm>
#include <utility>

namespace host::engine {

std::shared_ptr<const BlockRow> BlockRowCache::Get(int32_t index, size_t capacity, const Decode& decode) {
  const PieceDecode whole{[](int32_t, BlockRow&) { return 1; },
                          [&decode](int32_t i, int32_t, BlockRow& row) { decode(i, row); }};
  return Get(index, capacity, whole);
}

std::shared_ptr<const BlockRow> BlockRowCache::Get(int32_t index, size_t capacity, const PieceDecode& decode) {
  std::unique_lock lock(mu_);
  for (;;) {
    auto it = rows_.find(index);
    if (it == rows_.end()) {
      auto entry = std::make_shared<Entry>();
      MakeRoom(capacity, entry->row);
      rows_.emplace(index, entry);
      lock.unlock();
      int32_t pieces = 1;
      try {
        pieces = std::max(1, decode.prepare(index, entry->row));
      } catch (...) {
        lock.lock();
        Fail(index, entry);
        throw;
      }
      lock.lock();
      entry->pieces = pieces;
      entry->prepared = true;
      decoded_.notify_all();
      continue;  // its pieces are decoded like any other asker's
    }
    std::shared_ptr<Entry> entry = it->second;  // held: it stays while waited for
    decoded_.wait(lock, [&] { return !entry->decoding || (entry->prepared && entry->nextPiece < entry->pieces); });
    if (entry->ready) return {entry, &entry->row};
    // Its decoding failed and it was dropped: decode it here.
    if (!entry->decoding) continue;
    const int32_t piece = entry->nextPiece++;
    lock.unlock();
    try {
      decode.piece(index, piece, entry->row);
    } catch (...) {
      lock.lock();
      Fail(index, entry);
      throw;
    }
    lock.lock();
    // A row another piece failed is no longer anyone's to finish.
    if (entry->decoding && ++entry->piecesDone == entry->pieces) {
      entry->decoding = false;
      entry->ready = true;
      decoded_.notify_all();
    }
  }
}

void BlockRowCache::Fail(int32_t index, const std::shared_ptr<Entry>& entry) {
  auto it = rows_.find(index);
  if (it != rows_.end() && it->second == entry) rows_.erase(it);
  entry->decoding = false;
  decoded_.notify_all();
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
