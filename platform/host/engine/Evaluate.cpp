#include "platform/host/engine/Evaluate.h"

#include <gdal.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/host/Error.h"

namespace host::engine {

struct EvalPlan {
  // Number of parent edges of every node reachable from the root.
  std::unordered_map<const Node*, int32_t> consumers;
  // For a node of several consumers on the root's grid: the most rows above
  // and below the band any of them can ask for (absent when unknown).
  std::unordered_map<const Node*, int32_t> reach;
  // Rows of the root the running bands span at most, halos included.
  int32_t rowsInFlight = 0;
};

// Released tiles kept for reuse, so the buffers of a band's tiles are not
// allocated and zeroed again for every operation. A tile handed to the sink
// may come back from another thread.
struct TilePool {
  static constexpr size_t kKept = 64;
  std::mutex mu;
  std::vector<std::unique_ptr<Tile>> free;
  std::unordered_map<std::string, std::shared_ptr<void>> shared;  // EvalContext::Shared
};

namespace {

// Nodes that ask their children for their own rows widened by their halo
// and nothing else.
bool AsksForItsRowsAndHalo(const Node* n) {
  const std::string kind = n->Kind();
  return kind == "Cellwise" || kind == "Extract" || kind == "FeatureMask" || kind == "Focal" || kind == "Slope";
}

// Rows beyond the root's band that the consumers of n can ask for, -1 when
// some path to n leaves the root's grid or passes a node that picks its own
// rows (a resampling).
int32_t ReachOf(const Node* n, const std::unordered_map<const Node*, std::vector<const Node*>>& parents,
                std::unordered_map<const Node*, int32_t>& memo) {
  auto it = memo.find(n);
  if (it != memo.end()) return it->second;
  int32_t reach = 0;
  auto p = parents.find(n);
  if (p != parents.end()) {
    for (const Node* parent : p->second) {
      const int32_t above = ReachOf(parent, parents, memo);
      if (above < 0 || !AsksForItsRowsAndHalo(parent) || !parent->Grid().SameCells(n->Grid())) {
        reach = -1;
        break;
      }
      reach = std::max(reach, above + parent->Halo());
    }
  }
  return memo[n] = reach;
}

std::shared_ptr<EvalPlan> MakePlan(const NodePtr& root) {
  auto plan = std::make_shared<EvalPlan>();
  std::unordered_map<const Node*, std::vector<const Node*>> parents;
  std::vector<const Node*> stack{root.get()};
  std::unordered_set<const Node*> seen{root.get()};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    for (const auto& c : n->Children()) {
      ++plan->consumers[c.get()];
      parents[c.get()].push_back(n);
      if (seen.insert(c.get()).second) stack.push_back(c.get());
    }
  }
  std::unordered_map<const Node*, int32_t> memo;
  for (const auto& [node, count] : plan->consumers) {
    if (count < 2) continue;
    const int32_t reach = ReachOf(node, parents, memo);
    if (reach >= 0) plan->reach[node] = reach;
  }
  return plan;
}

int32_t GraphDepth(const Node* n, std::unordered_map<const Node*, int32_t>& memo) {
  auto it = memo.find(n);
  if (it != memo.end()) return it->second;
  int32_t d = 0;
  for (const auto& c : n->Children()) d = std::max(d, GraphDepth(c.get(), memo));
  return memo[n] = d + 1;
}

int32_t HaloOf(const Node* n, std::unordered_map<const Node*, int32_t>& memo) {
  auto it = memo.find(n);
  if (it != memo.end()) return it->second;
  int32_t h = 0;
  for (const auto& c : n->Children()) h = std::max(h, HaloOf(c.get(), memo));
  return memo[n] = h + n->Halo();
}

// The engine's working memory (all workers' tiles plus the finished bands
// waiting for the sink) stays within kBudget whatever the raster's size:
// bands get narrower first, then fewer workers run.
constexpr int64_t kBudget = 512LL << 20;
constexpr int64_t kWorkerBudget = kBudget / 8;
// Finished or running bands allowed ahead of the sink, per worker.
constexpr int32_t kWindowPerWorker = 2;

int64_t BandBytes(const NodePtr& root, int32_t bandRows) {
  return static_cast<int64_t>(bandRows) * root->Grid().cols * 9;
}

// Working memory of one worker for one band: the live tiles along the
// deepest chain plus every node's scratch.
int64_t WorkerBytes(const NodePtr& root, int32_t bandRows) {
  std::unordered_map<const Node*, int32_t> depthMemo;
  const int32_t halo = TotalHalo(root);
  const int64_t rows = bandRows + 2LL * halo;
  int64_t bytes = GraphDepth(root.get(), depthMemo) * rows * root->Grid().cols * 9;
  for (const auto& [node, depth] : depthMemo) bytes += node->ScratchBytes(static_cast<int32_t>(rows));
  return bytes;
}

// Memory all workers share while `rowsInFlight` rows are being computed.
int64_t SharedBytes(const NodePtr& root, const EvalPlan& plan, int32_t rowsInFlight) {
  std::unordered_map<std::string, int64_t> held;
  const auto add = [&](const Node* n) {
    Node::SharedMemory m = n->SharedBytes(rowsInFlight);
    if (m.bytes > 0) held[m.key] = std::max(held[m.key], m.bytes);
  };
  add(root.get());
  for (const auto& [node, count] : plan.consumers) add(node);
  int64_t bytes = 0;
  for (const auto& [key, b] : held) bytes += b;
  return bytes;
}

}  // namespace

EvalContext::EvalContext(std::shared_ptr<const EvalPlan> plan, std::shared_ptr<TilePool> pool)
    : plan_(std::move(plan)), pool_(pool ? std::move(pool) : std::make_shared<TilePool>()) {}

std::shared_ptr<Tile> EvalContext::NewTile(size_t cells) {
  std::unique_ptr<Tile> tile;
  {
    // A kept tile of the very size asked for is resized without touching a
    // cell; any other one grows by zero-filled cells that are written again.
    std::lock_guard lock(pool_->mu);
    auto& free = pool_->free;
    if (!free.empty()) {
      auto pick = std::find_if(free.begin(), free.end(), [&](const auto& t) { return t->values.size() == cells; });
      if (pick == free.end()) pick = free.end() - 1;
      tile = std::move(*pick);
      free.erase(pick);
    }
  }
  if (!tile) tile = std::make_unique<Tile>();
  return std::shared_ptr<Tile>(tile.release(), [pool = pool_](Tile* t) {
    std::unique_ptr<Tile> owned(t);
    std::lock_guard lock(pool->mu);
    if (pool->free.size() < TilePool::kKept) pool->free.push_back(std::move(owned));
  });
}

int32_t EvalContext::RowsInFlight() const { return plan_ ? plan_->rowsInFlight : 0; }

std::shared_ptr<void> EvalContext::SharedState(const std::string& key,
                                               const std::function<std::shared_ptr<void>()>& make) {
  std::lock_guard lock(pool_->mu);
  auto& state = pool_->shared[key];
  if (!state) state = make();
  return state;
}

EvalContext::~EvalContext() {
  for (auto& [path, h] : handles_) GDALClose(static_cast<GDALDatasetH>(h));
}

TilePtr EvalContext::Rows(const NodePtr& node, int32_t r0, int32_t r1) {
  int32_t consumers = 1;
  if (plan_) {
    auto it = plan_->consumers.find(node.get());
    if (it != plan_->consumers.end()) consumers = it->second;
  }
  const size_t cells = static_cast<size_t>(r1 - r0) * node->Grid().cols;
  if (consumers <= 1) {
    auto tile = NewTile(cells);
    node->Compute(*this, r0, r1, *tile);
    return tile;
  }
  const auto key = std::make_tuple(node.get(), r0, r1);
  auto it = memo_.find(key);
  if (it != memo_.end()) {
    TilePtr tile = it->second.tile;
    if (--it->second.remaining <= 0) memo_.erase(it);
    return tile;
  }
  // A node read by several consumers with different halos (a DEM under a
  // focal mean and under the difference from it) is computed once per band,
  // over the widest rows any of them can ask for; the narrower windows are
  // copies of its rows, far cheaper than reading or computing them again.
  if (auto reach = plan_->reach.find(node.get()); reach != plan_->reach.end() && band1_ > band0_) {
    const int32_t w0 = std::max(0, band0_ - reach->second);
    const int32_t w1 = std::min(node->Grid().rows, band1_ + reach->second);
    if (w0 <= r0 && r1 <= w1 && (w0 != r0 || w1 != r1)) {
      const TilePtr wide = Rows(node, w0, w1);
      auto tile = NewTile(cells);
      tile->Resize(r0, r1, wide->cols);
      const size_t from = wide->Index(0, r0);
      std::copy_n(wide->values.data() + from, cells, tile->values.data());
      std::copy_n(wide->valid.data() + from, cells, tile->valid.data());
      return tile;  // (the wide tile counted this consumer as served)
    }
  }
  auto tile = NewTile(cells);
  node->Compute(*this, r0, r1, *tile);
  memo_[key] = Kept{tile, consumers - 1};
  return tile;
}

void* EvalContext::Handle(const std::string& path) {
  auto it = handles_.find(path);
  if (it != handles_.end()) return it->second;
  GDALDatasetH h = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!h) throw Error(err::CannotOpen, "RasterEngine", "Cannot open raster \"" + path + "\"");
  handles_[path] = h;
  return h;
}

void EvalContext::StartBand(int32_t r0, int32_t r1) {
  band0_ = r0;
  band1_ = r1;
}

void EvalContext::EndBand() {
  memo_.clear();
  band0_ = band1_ = 0;
}

int32_t DefaultWorkerCount() {
  if (const char* env = std::getenv("QUARNEL_THREADS")) {
    const int n = std::atoi(env);
    if (n >= 1) return n;
  }
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

int32_t TotalHalo(const NodePtr& root) {
  std::unordered_map<const Node*, int32_t> memo;
  return HaloOf(root.get(), memo);
}

int32_t BandRows(const NodePtr& root) {
  // Each band reads and computes its halo rows again: 256 rows (or 8 halos)
  // keep that a small share, narrower when one worker's tiles of a wide
  // raster would pass its part of the budget, never under 64 rows or 2 halos.
  const int32_t halo = TotalHalo(root);
  const int32_t least = std::max<int32_t>(64, 2 * halo);
  int32_t rows = std::max<int32_t>(256, 8 * halo);
  while (rows > least && WorkerBytes(root, rows) + kWindowPerWorker * BandBytes(root, rows) > kWorkerBudget)
    rows = std::max(least, rows / 2);
  return rows;
}

namespace {

// Tiles are megabytes each and live for one band: by default the C library
// hands such blocks back to the kernel when they are freed, so every new one
// costs a page fault and a zeroed page per 4 KiB, more than computing it.
// Kept in the heap instead, freed tiles serve the next bands.
void KeepFreedTilesInTheHeap() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
  });
#endif
}

}  // namespace

void Evaluate(const NodePtr& root, int32_t r0, int32_t r1, const BandSink& sink, const EvalOptions& options) {
  if (!root) throw Error(err::ObjectNotSet, "RasterEngine", "No raster to evaluate");
  KeepFreedTilesInTheHeap();
  if (root->Grid().Empty()) {
    throw Error(err::EngineInvalid, "RasterEngine",
                root->IsScalar() ? "A constant raster has no extent" : "The raster has no cells");
  }
  r0 = std::max(r0, 0);
  r1 = std::min(r1, root->Grid().rows);
  if (r0 >= r1) return;
  int32_t workers = options.workers > 0 ? options.workers : DefaultWorkerCount();
  int32_t bandRows = options.bandRows;
  if (bandRows <= 0) {
    // Four bands per worker at least: none waits long for the last one, and
    // the tiles of the first bands serve the later ones.
    bandRows = BandRows(root);
    const int32_t even = (r1 - r0 + 4 * workers - 1) / (4 * workers);
    bandRows = std::min(bandRows, std::max<int32_t>(even, std::max<int32_t>(64, 2 * TotalHalo(root))));
  }
  const int32_t bands = (r1 - r0 + bandRows - 1) / bandRows;
  // Fewer workers when their tiles would not fit the engine's memory budget.
  const int64_t perWorker =
      std::max<int64_t>(1, WorkerBytes(root, bandRows) + kWindowPerWorker * BandBytes(root, bandRows));
  workers = static_cast<int32_t>(std::clamp<int64_t>(kBudget / perWorker, 1, workers));
  workers = std::min(workers, bands);
  auto plan = MakePlan(root);
  // The running bands lie next to each other (they are handed out in order):
  // what the workers share (decoded file rows) is sized for their span, and
  // counted in the budget too.
  const int32_t halo = TotalHalo(root);
  const auto inFlight = [&](int32_t n) {
    return static_cast<int32_t>(
        std::min<int64_t>(r1 - r0 + 2LL * halo, static_cast<int64_t>(n) * bandRows + 2LL * halo));
  };
  while (workers > 1 && workers * perWorker + SharedBytes(root, *plan, inFlight(workers)) > kBudget) --workers;
  plan->rowsInFlight = inFlight(workers);

  auto bandTile = [&](EvalContext& ctx, int32_t k) {
    const int32_t b0 = r0 + k * bandRows;
    const int32_t b1 = std::min(r1, b0 + bandRows);
    ctx.StartBand(b0, b1);
    TilePtr t = ctx.Rows(root, b0, b1);
    ctx.EndBand();
    return t;
  };

  if (workers <= 1) {
    EvalContext ctx(plan, nullptr);
    for (int32_t k = 0; k < bands; ++k) sink(*bandTile(ctx, k));
    return;
  }

  // One pool for all workers: a tile the sink released serves whichever
  // worker asks next, so fresh memory is only what is live at once.
  auto tiles = std::make_shared<TilePool>();
  std::mutex mu;
  std::condition_variable cv;
  std::vector<TilePtr> done(bands);
  int32_t nextToStart = 0;
  int32_t nextToSink = 0;
  bool stop = false;
  std::exception_ptr failure;
  const int32_t window = kWindowPerWorker * workers;  // bands finished or running ahead of the sink

  auto work = [&]() {
    try {
      EvalContext ctx(plan, tiles);
      for (;;) {
        int32_t k;
        {
          std::unique_lock lock(mu);
          cv.wait(lock, [&] { return stop || nextToStart >= bands || nextToStart < nextToSink + window; });
          if (stop || nextToStart >= bands) return;
          k = nextToStart++;
        }
        TilePtr t = bandTile(ctx, k);
        {
          std::lock_guard lock(mu);
          done[k] = std::move(t);
        }
        cv.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard lock(mu);
        if (!failure) failure = std::current_exception();
        stop = true;
      }
      cv.notify_all();
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(workers);
  for (int32_t w = 0; w < workers; ++w) pool.emplace_back(work);
  try {
    while (nextToSink < bands) {
      TilePtr t;
      {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return stop || done[nextToSink] != nullptr; });
        if (stop) break;
        t = std::move(done[nextToSink]);
      }
      sink(*t);
      {
        std::lock_guard lock(mu);
        ++nextToSink;
      }
      cv.notify_all();
    }
  } catch (...) {
    {
      std::lock_guard lock(mu);
      if (!failure) failure = std::current_exception();
      stop = true;
    }
    cv.notify_all();
  }
  for (auto& th : pool) th.join();
  if (failure) std::rethrow_exception(failure);
}

Tile EvaluateTile(const NodePtr& root, int32_t r0, int32_t r1, const EvalOptions& options) {
  Tile out;
  const int32_t cols = root ? root->Grid().cols : 0;
  if (root) {
    r0 = std::max(r0, 0);
    r1 = std::min(r1, root->Grid().rows);
  }
  out.Resize(r0, std::max(r0, r1), cols);
  Evaluate(
      root, r0, r1,
      [&](const Tile& band) {
        std::copy(band.values.begin(), band.values.end(), out.values.begin() + out.Index(0, band.r0));
        std::copy(band.valid.begin(), band.valid.end(), out.valid.begin() + out.Index(0, band.r0));
      },
      options);
  return out;
}

}  // namespace host::engine
