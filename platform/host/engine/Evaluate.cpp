#include "platform/host/engine/Evaluate.h"

#include <gdal.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <unordered_set>

#include "platform/host/Error.h"
#include "platform/host/engine/Progress.h"
#include "platform/os/ParallelFor.h"

namespace host::engine {

struct EvalPlan {
  // Number of parent edges of every node reachable from the root, and the
  // parents themselves.
  std::unordered_map<const Node*, int32_t> consumers;
  std::unordered_map<const Node*, std::vector<const Node*>> parents;
  // For a node of several consumers on the root's grid: the most rows above
  // and below the strip any of them can ask for (absent when unknown).
  std::unordered_map<const Node*, int32_t> reach;
  // Rows of the root the running strips span at most, halos included.
  int32_t rowsInFlight = 0;
  // Set when the caller's progress callback stopped the evaluation: nodes
  // that run long over one strip look at it between their pieces of work.
  mutable std::atomic<bool> stopped{false};
};

struct KeptBetweenEvaluations {
  std::mutex mu;
  std::unordered_map<std::string, std::shared_ptr<void>> shared;  // EvalContext::Shared
  std::unordered_map<std::string, void*> handles;                 // GDALDatasetH by path
  ~KeptBetweenEvaluations() {
    for (auto& [path, h] : handles) GDALClose(static_cast<GDALDatasetH>(h));
  }
};

std::shared_ptr<KeptBetweenEvaluations> KeepBetweenEvaluations() { return std::make_shared<KeptBetweenEvaluations>(); }

// Released tiles kept for reuse, so the buffers of a strip's tiles are not
// allocated and zeroed again for every operation. A tile handed to the sink
// may come back from another thread.
struct TilePool {
  static constexpr size_t kKept = 64;
  std::mutex mu;
  std::vector<std::unique_ptr<Tile>> free;
  // The nodes' shared state: this evaluation's own, or kept between
  // evaluations (the tiles are not: a caller's batches would hold them).
  std::shared_ptr<KeptBetweenEvaluations> states = std::make_shared<KeptBetweenEvaluations>();
};

// A worker's handles left to the next evaluation, and taken from the last.
void KeepHandles(EvalContext& ctx, KeptBetweenEvaluations& kept) {
  std::lock_guard lock(kept.mu);
  for (auto& [path, h] : ctx.handles_)
    if (!kept.handles.emplace(path, h).second) GDALClose(static_cast<GDALDatasetH>(h));
  ctx.handles_.clear();
}

void TakeKeptHandles(EvalContext& ctx, KeptBetweenEvaluations& kept) {
  std::lock_guard lock(kept.mu);
  ctx.handles_ = std::move(kept.handles);
  kept.handles.clear();
}

namespace {

// Nodes that ask their children for their own rows widened by their halo
// and nothing else.
bool AsksForItsRowsAndHalo(const Node* n) {
  const std::string kind = n->Kind();
  return kind == "Cellwise" || kind == "Extract" || kind == "FeatureMask" || kind == "Focal" || kind == "Slope";
}

// Rows beyond the root's strip that the consumers of n can ask for, -1 when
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
  auto& parents = plan->parents;
  std::vector<const Node*> stack{root.get()};
  std::unordered_set<const Node*> seen{root.get()};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    for (size_t i = 0; i < n->Children().size(); ++i) {
      const NodePtr& c = n->Children()[i];
      // A child read by column windows is no consumer's tile: it is listed
      // (for what it shares), never kept for a second reader.
      if (n->ReadsWindowsOf(i)) {
        plan->consumers.try_emplace(c.get(), 0);
      } else {
        ++plan->consumers[c.get()];
        parents[c.get()].push_back(n);
      }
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

int32_t HaloOf(const Node* n, std::unordered_map<const Node*, int32_t>& memo) {
  auto it = memo.find(n);
  if (it != memo.end()) return it->second;
  int32_t h = 0;
  for (const auto& c : n->Children()) h = std::max(h, HaloOf(c.get(), memo));
  return memo[n] = h + n->Halo();
}

// The engine's working memory (all workers' tiles plus the finished strips
// waiting for the sink and what the workers share) stays within kBudget
// whatever the raster's size: strips get lower first, then fewer workers run.
constexpr int64_t kBudget = 512LL << 20;
// Strips finished ahead of the sink, per two workers (besides the running ones).
constexpr int32_t kFinishedPerTwoWorkers = 1;
// Strips are never lower than this: below it the halos would be most of the
// work.
constexpr int32_t kLeastStripRows = 8;

}  // namespace

int64_t MostColumns() { return kBudget / (static_cast<int64_t>(kLeastStripRows) * 9); }

void RequireColumnsHeld(int64_t cols, const std::string& what) {
  if (cols <= MostColumns()) return;
  throw Error(err::EngineInvalid, "RasterEngine",
              what + " is " + std::to_string(cols) + " columns wide; the engine holds rows of at most " +
                  std::to_string(MostColumns()) + " columns");
}

namespace {

int64_t StripBytes(const NodePtr& root, int32_t stripRows) {
  return static_cast<int64_t>(stripRows) * root->Grid().cols * 9;
}

// Strips a sink may have waiting while `workers` strips run.
int32_t WindowOf(int32_t workers) { return workers + std::max(1, (workers * kFinishedPerTwoWorkers + 1) / 2); }

// The tile bytes one worker really holds at most while it computes a strip of
// `stripRows` rows, found by following the evaluation: a node's output tile
// is taken before its children are computed, each child's tile is held until
// the node is done (a node several consumers read until the last of them is
// done), and a node's scratch while it computes. A tile is as tall as the
// strip plus what the node's consumers ask for around it.
class LiveBytes final : public ConsumerCounts {
 public:
  LiveBytes(const NodePtr& root, const EvalPlan& plan, int32_t stripRows)
      : plan_(plan), stripRows_(stripRows), totalHalo_(TotalHalo(root)) {
    for (const auto& [node, count] : plan_.consumers) remaining_[node] = count;
    Visit(root.get());
  }
  int64_t Peak() const { return peak_; }

 private:
  void Visit(const Node* n) {
    Take(Tile(n));
    // (a focal mean taking its difference from its own input writes into
    // this node's tile: neither its tile nor the input's is made)
    if (const Node* taker = n->DifferenceTaker(); taker && Consumers(taker) == 1) {
      peak_ = std::max(peak_, live_ + taker->ScratchBytes(Rows(n) + 2 * taker->Halo()));
      return;
    }
    // (an operand comparing itself with a constant writes into this node's
    // tile from its own children's: its tile is not made)
    const Node* taker = n->ComparisonTaker();
    const Node* computing = taker && Consumers(taker) == 1 ? taker : n;
    // (an operand handing its rows in pieces makes no tile; what computes
    // them works beside the tiles fetched)
    const Node* streamed = computing->StreamedOperand(*this);
    std::vector<const Node*> fetched;
    Fetch(computing, fetched, streamed);
    int64_t scratch = computing->ScratchBytes(Rows(n) + 2 * computing->Halo());
    if (streamed) {
      const Node* pieces = streamed->DifferenceTaker() ? streamed->DifferenceTaker() : streamed;
      scratch += pieces->ScratchBytes(Rows(streamed) + 2 * pieces->Halo());
    }
    peak_ = std::max(peak_, live_ + scratch);
    for (const Node* c : fetched)
      if (remaining_[c] <= 0 && held_.erase(c)) live_ -= Tile(c);
  }
  // The tiles n reads while it computes: its children's, or, for a child
  // whose blocks n computes itself (no tile of the child is made), that
  // child's operands' (their block buffers are a few kilobytes).
  void Fetch(const Node* n, std::vector<const Node*>& fetched, const Node* streamed) {
    for (size_t i = 0; i < n->Children().size(); ++i) {
      const NodePtr& c = n->Children()[i];
      if (c->IsScalar() || n->ReadsWindowsOf(i)) continue;
      if (c.get() == streamed) {
        --remaining_[c.get()];
        continue;
      }
      if (n->ComputesBlocks() && c->BlocksComputedByConsumer() && Consumers(c.get()) == 1) {
        Fetch(c.get(), fetched, streamed);
        continue;
      }
      if (!held_.count(c.get())) Visit(c.get());
      held_.insert(c.get());
      --remaining_[c.get()];
      fetched.push_back(c.get());
    }
  }
  void Take(int64_t bytes) {
    live_ += bytes;
    peak_ = std::max(peak_, live_);
  }
  int32_t Rows(const Node* n) {
    const int32_t reach = ReachOf(n, plan_.parents, reach_);
    return stripRows_ + 2 * (reach >= 0 ? reach : totalHalo_);
  }
  int32_t Consumers(const Node* n) const override {
    const auto it = plan_.consumers.find(n);
    return it == plan_.consumers.end() ? 0 : it->second;
  }
  int64_t Tile(const Node* n) { return n->IsScalar() ? 0 : static_cast<int64_t>(Rows(n)) * n->Grid().cols * 9; }

  const EvalPlan& plan_;
  int32_t stripRows_;
  int32_t totalHalo_;
  std::unordered_map<const Node*, int32_t> reach_;
  std::unordered_map<const Node*, int32_t> remaining_;
  std::unordered_set<const Node*> held_;
  int64_t live_ = 0;
  int64_t peak_ = 0;
};

// Working memory of one worker for one strip, and its share of the strips
// waiting for the sink.
int64_t WorkerBytes(const NodePtr& root, const EvalPlan& plan, int32_t stripRows, int32_t workers) {
  const int64_t waiting = static_cast<int64_t>(WindowOf(workers) - workers) * StripBytes(root, stripRows);
  return LiveBytes(root, plan, stripRows).Peak() + (waiting + workers - 1) / workers;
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
    // A kept tile of the very size asked for, else the smallest that holds
    // the cells (a strip's tile that took the buffer of a tile with halos
    // would keep it, and soon every buffer would be as large as the
    // largest); only when none holds them does one grow.
    std::lock_guard lock(pool_->mu);
    auto& free = pool_->free;
    if (!free.empty()) {
      auto pick = std::find_if(free.begin(), free.end(), [&](const auto& t) { return t->values.size() == cells; });
      if (pick == free.end()) {
        for (auto it = free.begin(); it != free.end(); ++it) {
          const size_t held = (*it)->values.capacity();
          if (held >= cells && (pick == free.end() || held < (*pick)->values.capacity())) pick = it;
        }
      }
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

bool EvalContext::Stopped() const { return plan_ && plan_->stopped; }

int32_t EvalContext::Consumers(const Node* node) const {
  if (!plan_) return 0;
  const auto it = plan_->consumers.find(node);
  return it == plan_->consumers.end() ? 0 : it->second;
}

std::shared_ptr<void> EvalContext::SharedState(const std::string& key,
                                               const std::function<std::shared_ptr<void>()>& make) {
  KeptBetweenEvaluations& states = *pool_->states;
  std::lock_guard lock(states.mu);
  auto& state = states.shared[key];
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
  // focal mean and under the difference from it) is computed once per strip,
  // over the widest rows any of them can ask for; the narrower windows read
  // the same tile (a consumer finds its rows through Index()), so nothing is
  // computed, copied or held twice.
  if (auto reach = plan_->reach.find(node.get()); reach != plan_->reach.end() && strip1_ > strip0_) {
    const int32_t w0 = std::max(0, strip0_ - reach->second);
    const int32_t w1 = std::min(node->Grid().rows, strip1_ + reach->second);
    if (w0 <= r0 && r1 <= w1 && (w0 != r0 || w1 != r1)) return Rows(node, w0, w1);  // (counts this consumer)
  }
  auto tile = NewTile(cells);
  node->Compute(*this, r0, r1, *tile);
  memo_[key] = Kept{tile, consumers - 1};
  return tile;
}

void* EvalContext::Handle(const std::string& path, const std::function<void()>& opened) {
  auto it = handles_.find(path);
  if (it != handles_.end()) return it->second;
  GDALDatasetH h = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!h) throw Error(err::CannotOpen, "RasterEngine", "Cannot open raster \"" + path + "\"");
  if (opened) {
    try {
      opened();
    } catch (...) {
      GDALClose(h);
      throw;
    }
  }
  handles_[path] = h;
  return h;
}

void EvalContext::StartStrip(int32_t r0, int32_t r1) {
  strip0_ = r0;
  strip1_ = r1;
}

void EvalContext::EndStrip() {
  memo_.clear();
  strip0_ = strip1_ = 0;
}

int32_t TotalHalo(const NodePtr& root) {
  std::unordered_map<const Node*, int32_t> memo;
  return HaloOf(root.get(), memo);
}

namespace {

// Rows of the root the running strips span at most, halos included.
int32_t RowsInFlight(int32_t rows, int32_t halo, int32_t workers, int32_t stripRows) {
  return static_cast<int32_t>(
      std::min<int64_t>(rows + 2LL * halo, static_cast<int64_t>(workers) * stripRows + 2LL * halo));
}

// Strip height and workers for rows [0, rows) of root. Each strip reads and
// computes its halo rows again: 256 rows (or 8 halos) keep that a small
// share, and strips are not lower than 64 rows or 2 halos while all workers
// fit the budget with them. A wider raster gets lower strips, down to 8 rows,
// before fewer workers run: its halos cost less than idle cores.
EvalSizes PlanSizes(const NodePtr& root, const EvalPlan& plan, int32_t rows, int32_t workers, int32_t stripRows) {
  const int32_t halo = TotalHalo(root);
  const auto total = [&](int32_t h, int32_t w) {
    return w * WorkerBytes(root, plan, h, w) + SharedBytes(root, plan, RowsInFlight(rows, halo, w, h));
  };
  EvalSizes s;
  s.workers = std::max(1, workers);
  if (stripRows > 0) {
    s.stripRows = stripRows;
  } else {
    // Four strips per worker at least: none waits long for the last one,
    // and the tiles of the first strips serve the later ones.
    const int32_t even = (rows + 4 * s.workers - 1) / (4 * s.workers);
    const int32_t preferred = std::max<int32_t>(64, 2 * halo);
    const int32_t highest = std::min(std::max<int32_t>(256, 8 * halo), std::max(even, preferred));
    int32_t h = highest;
    while (h > preferred && total(h, s.workers) > kBudget) h = std::max(preferred, h / 2);
    while (h > kLeastStripRows && total(h, s.workers) > kBudget) h = std::max(kLeastStripRows, h / 2);
    // Halving overshoots: every strip builds its halo rows again, so the
    // strip is raised back, 8 rows at a time, as far as the budget allows.
    if (h < highest && total(h, s.workers) <= kBudget) {
      const int32_t tooHigh = std::min(highest, 2 * h);
      while (h + kLeastStripRows < tooHigh && total(h + kLeastStripRows, s.workers) <= kBudget) h += kLeastStripRows;
    }
    s.stripRows = h;
  }
  const int32_t strips = (rows + s.stripRows - 1) / s.stripRows;
  s.workers = std::min(s.workers, std::max(1, strips));
  while (s.workers > 1 && total(s.stripRows, s.workers) > kBudget) --s.workers;
  return s;
}

}  // namespace

int32_t StripRows(const NodePtr& root) {
  return PlannedSizes(root, root->Grid().rows, os::DefaultWorkerCount()).stripRows;
}

EvalSizes PlannedSizes(const NodePtr& root, int32_t rows, int32_t workers) {
  auto plan = MakePlan(root);
  return PlanSizes(root, *plan, rows, workers, 0);
}

namespace {

// Tiles are megabytes each and live for one strip: by default the C library
// hands such blocks back to the kernel when they are freed, so every new one
// costs a page fault and a zeroed page per 4 KiB, more than computing it.
// Kept in the heap instead, freed tiles serve the next strips.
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

void Evaluate(const NodePtr& root, int32_t r0, int32_t r1, const StripSink& sink, const EvalOptions& options) {
  // The strip's tile itself is what the sink gets.
  EvaluateStaged(
      root, r0, r1, [](const TilePtr& strip) -> PreparedStrip { return std::const_pointer_cast<Tile>(strip); },
      [&](PreparedStrip& strip) { sink(*static_cast<const Tile*>(strip.get())); }, options);
}

void EvaluateStaged(const NodePtr& root, int32_t r0, int32_t r1,
                    const std::function<PreparedStrip(const TilePtr& strip)>& onWorker,
                    const std::function<void(PreparedStrip& strip)>& inOrder, const EvalOptions& options) {
  if (!root) throw Error(err::ObjectNotSet, "RasterEngine", "No raster to evaluate");
  KeepFreedTilesInTheHeap();
  if (root->Grid().Empty()) {
    throw Error(err::EngineInvalid, "RasterEngine",
                root->IsScalar() ? "A constant raster has no extent" : "The raster has no cells");
  }
  RequireColumnsHeld(root->Grid().cols, "The raster");
  r0 = std::max(r0, 0);
  r1 = std::min(r1, root->Grid().rows);
  if (r0 >= r1) return;
  auto plan = MakePlan(root);
  const EvalSizes sizes = PlanSizes(
      root, *plan, r1 - r0, options.workers > 0 ? options.workers : os::DefaultWorkerCount(), options.stripRows);
  const int32_t stripRows = sizes.stripRows;
  const int32_t workers = sizes.workers;
  const int32_t strips = (r1 - r0 + stripRows - 1) / stripRows;
  // The running strips lie next to each other (they are handed out in order):
  // what the workers share (decoded file rows) is sized for their span.
  plan->rowsInFlight = RowsInFlight(r1 - r0, TotalHalo(root), workers, stripRows);

  auto stripTile = [&](EvalContext& ctx, int32_t k) {
    const int32_t b0 = r0 + k * stripRows;
    const int32_t b1 = std::min(r1, b0 + stripRows);
    ctx.StartStrip(b0, b1);
    TilePtr t = ctx.Rows(root, b0, b1);
    ctx.EndStrip();
    return t;
  };

  // The caller computes and sinks each strip itself: with one worker, and
  // when the system refused every thread.
  const bool watched = ProgressWatched();
  // One pool for all workers: a tile the sink released serves whichever
  // worker asks next, so fresh memory is only what is live at once.
  auto tiles = std::make_shared<TilePool>();
  if (options.kept) tiles->states = options.kept;
  const auto serial = [&] {
    EvalContext ctx(plan, tiles);
    if (options.kept) TakeKeptHandles(ctx, *options.kept);
    for (int32_t k = 0; k < strips; ++k) {
      PreparedStrip strip = onWorker(stripTile(ctx, k));
      inOrder(strip);
      ReportProgress(static_cast<double>(k + 1) / strips);
    }
    if (options.kept) KeepHandles(ctx, *options.kept);
  };
  if (workers <= 1) {
    serial();
    return;
  }

  std::mutex mu;
  std::condition_variable cv;
  std::vector<PreparedStrip> done(strips);
  int32_t nextToStart = 0;
  int32_t nextToSink = 0;
  bool stop = false;
  std::exception_ptr failure;
  const int32_t window = WindowOf(workers);  // strips finished or running ahead of the sink

  auto work = [&](int32_t) {
    try {
      EvalContext ctx(plan, tiles);
      for (;;) {
        int32_t k;
        {
          std::unique_lock lock(mu);
          cv.wait(lock, [&] { return stop || nextToStart >= strips || nextToStart < nextToSink + window; });
          if (stop || nextToStart >= strips) return;
          k = nextToStart++;
        }
        PreparedStrip t = onWorker(stripTile(ctx, k));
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

  // Fewer threads than planned (the system refused the others) compute the
  // strips in the same window; none leaves them all to the caller.
  os::WorkerThreads pool(workers, work);
  if (pool.Started() == 0) {
    serial();
    return;
  }
  try {
    while (nextToSink < strips) {
      PreparedStrip t;
      {
        std::unique_lock lock(mu);
        const auto ready = [&] { return stop || done[nextToSink] != nullptr; };
        // A caller that watches the progress hears from the evaluation while
        // it waits, so its window repaints and its Stop is read.
        while (watched && !cv.wait_for(lock, std::chrono::milliseconds(kProgressIntervalMs), ready)) {
          const double fraction = static_cast<double>(nextToSink) / strips;
          lock.unlock();
          ReportProgress(fraction);
          lock.lock();
        }
        cv.wait(lock, ready);
        if (stop) break;
        t = std::move(done[nextToSink]);
      }
      inOrder(t);
      t.reset();
      {
        std::lock_guard lock(mu);
        ++nextToSink;
      }
      cv.notify_all();
      ReportProgress(static_cast<double>(nextToSink) / strips);
    }
  } catch (...) {
    {
      std::lock_guard lock(mu);
      if (!failure) failure = std::current_exception();
      stop = true;
    }
    plan->stopped = true;
    cv.notify_all();
  }
  pool.Join();  // (work lets nothing out: its failure is kept above)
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
      [&](const Tile& strip) {
        std::copy(strip.values.begin(), strip.values.end(), out.values.begin() + out.Index(0, strip.r0));
        std::copy(strip.valid.begin(), strip.valid.end(), out.valid.begin() + out.Index(0, strip.r0));
      },
      options);
  return out;
}

}  // namespace host::engine
