// The decoded block rows workers share: each decoded once while anyone
// holds or waits for it, and only unused rows dropped.

#include "platform/host/engine/BlockRowCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using host::engine::BlockRow;
using host::engine::BlockRowCache;

struct CountedDecoder {
  std::vector<std::atomic<int>> decodes = std::vector<std::atomic<int>>(16);
  BlockRowCache::Decode decode = [this](int32_t index, BlockRow& row) {
    ++decodes[static_cast<size_t>(index)];
    row.floats.assign(3, static_cast<float>(index));
  };
};

TEST(BlockRowCache, RowsInUseStayBeyondItsCapacityAndUnusedOnesGoFurthestUpFirst) {
  CountedDecoder d;
  BlockRowCache cache;
  {
    // Four workers in four rows at once, twice a capacity of 2: asking for a
    // held row again gives the same cells, never a second decode.
    std::vector<std::shared_ptr<const BlockRow>> held;
    for (int32_t i = 0; i < 4; ++i) held.push_back(cache.Get(i, 2, d.decode));
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(cache.Get(i, 2, d.decode), held[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(cache.Held(), 4u);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(d.decodes[static_cast<size_t>(i)], 1) << i;
  }
  // None in use: a new row drops rows 0..2 and keeps the nearest one.
  EXPECT_EQ(cache.Get(4, 2, d.decode)->floats[0], 4.0f);
  EXPECT_EQ(cache.Held(), 2u);
  cache.Get(3, 2, d.decode);
  EXPECT_EQ(d.decodes[3], 1);
  cache.Get(0, 2, d.decode);
  EXPECT_EQ(d.decodes[0], 2);
  EXPECT_EQ(cache.Held(), 2u);
}

TEST(BlockRowCache, WorkersAskingForARowBeingDecodedWaitForItsOneDecode) {
  BlockRowCache cache;
  std::atomic<int> decodes{0};
  std::latch start(8);
  const BlockRowCache::Decode slow = [&](int32_t index, BlockRow& row) {
    ++decodes;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    row.floats.assign(1, static_cast<float>(index));
  };
  std::vector<std::shared_ptr<const BlockRow>> got(8);
  std::vector<std::thread> workers;
  for (size_t w = 0; w < got.size(); ++w) {
    workers.emplace_back([&, w] {
      start.arrive_and_wait();
      got[w] = cache.Get(7, 1, slow);
    });
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(decodes, 1);
  for (const auto& row : got) EXPECT_EQ(row, got[0]);
  ASSERT_EQ(got[0]->floats.size(), 1u);
  EXPECT_EQ(got[0]->floats[0], 7.0f);
}

TEST(BlockRowCache, AFailedDecodeReachesItsCallerAndTheNextAskDecodesAgain) {
  BlockRowCache cache;
  int calls = 0;
  const BlockRowCache::Decode failOnce = [&](int32_t, BlockRow& row) {
    if (++calls == 1) throw std::runtime_error("unreadable block");
    row.floats.assign(1, 1.0f);
  };
  EXPECT_THROW(cache.Get(0, 2, failOnce), std::runtime_error);
  EXPECT_EQ(cache.Held(), 0u);
  EXPECT_EQ(cache.Get(0, 2, failOnce)->floats.at(0), 1.0f);
  EXPECT_EQ(calls, 2);
}

// A row of many pieces (tiles): the workers that ask for it while it is
// being decoded each decode pieces of it, every piece exactly once, and all
// get the one row; a piece that fails reaches the worker that decoded it,
// and the row is decoded anew by the next to ask.
TEST(BlockRowCache, WorkersAskingForARowBeingDecodedDecodeItsPieces) {
  BlockRowCache cache;
  constexpr int32_t kPieces = 64;
  std::vector<std::atomic<int>> decoded(kPieces);
  std::atomic<int> prepared{0};
  std::mutex mu;
  std::set<std::thread::id> decoders;
  std::latch start(8);
  const BlockRowCache::PieceDecode tiles{[&](int32_t, BlockRow& row) {
                                           ++prepared;
                                           row.floats.assign(kPieces, -1.0f);
                                           return kPieces;
                                         },
                                         [&](int32_t index, int32_t piece, BlockRow& row) {
                                           ++decoded[static_cast<size_t>(piece)];
                                           {
                                             std::lock_guard lock(mu);
                                             decoders.insert(std::this_thread::get_id());
                                           }
                                           std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                           row.floats[static_cast<size_t>(piece)] = static_cast<float>(index + piece);
                                         }};
  std::vector<std::shared_ptr<const BlockRow>> got(8);
  std::vector<std::thread> workers;
  for (size_t w = 0; w < got.size(); ++w) {
    workers.emplace_back([&, w] {
      start.arrive_and_wait();
      got[w] = cache.Get(3, 1, tiles);
    });
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(prepared, 1);
  for (int32_t p = 0; p < kPieces; ++p) {
    EXPECT_EQ(decoded[static_cast<size_t>(p)], 1) << "piece " << p;
    EXPECT_EQ(got[0]->floats[static_cast<size_t>(p)], static_cast<float>(3 + p)) << "piece " << p;
  }
  for (const auto& row : got) EXPECT_EQ(row, got[0]);
  EXPECT_GT(decoders.size(), 1u);

  int calls = 0;
  const BlockRowCache::PieceDecode failing{[](int32_t, BlockRow& row) {
                                             row.floats.assign(2, 0.0f);
                                             return 2;
                                           },
                                           [&](int32_t, int32_t piece, BlockRow& row) {
                                             if (++calls == 2) throw std::runtime_error("unreadable tile");
                                             row.floats[static_cast<size_t>(piece)] = 1.0f;
                                           }};
  EXPECT_THROW(cache.Get(5, 2, failing), std::runtime_error);
  const auto again = cache.Get(5, 2, failing);
  EXPECT_EQ(std::vector<float>(again->floats.begin(), again->floats.end()), (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(calls, 4);
}

}  // namespace
