#pragma once
// Evaluation of a node graph: rows split into strips computed by a pool of
// workers, handed to a sink on the calling thread in row order.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/host/engine/Node.h"

namespace host::engine {

struct EvalPlan;
struct TilePool;
struct KeptBetweenEvaluations;

// One worker's state: its own read-only GDAL handles and the tiles of shared
// nodes for the current strip.
class EvalContext final : public ConsumerCounts {
 public:
  // `pool`: released tiles shared with other workers (none: this worker's own).
  explicit EvalContext(std::shared_ptr<const EvalPlan> plan, std::shared_ptr<TilePool> pool = nullptr);
  ~EvalContext();
  EvalContext(const EvalContext&) = delete;
  EvalContext& operator=(const EvalContext&) = delete;

  // Rows [r0, r1) of node (clipped by the caller to the node's grid). A node
  // with several consumers in the graph is computed once per window.
  TilePtr Rows(const NodePtr& node, int32_t r0, int32_t r1);
  // This worker's read-only handle on a raster file (a GDALDatasetH);
  // `opened` runs once the handle is opened, and a failure it raises closes
  // it again and fails the read.
  void* Handle(const std::string& path, const std::function<void()>& opened = {});
  // The root's rows being computed: nodes of several consumers are then
  // computed once over the widest rows the strip needs of them.
  void StartStrip(int32_t r0, int32_t r1);
  // Drops the shared tiles kept for the strip just finished.
  void EndStrip();
  // A tile whose buffers are reused from tiles this worker released, one of
  // `cells` cells when there is one.
  std::shared_ptr<Tile> NewTile(size_t cells = 0);
  // Rows of the evaluation's root the running strips span at most (0 when
  // not known): what shared state of a node should hold.
  int32_t RowsInFlight() const;
  // How many nodes read node's tiles in this evaluation (0 when not known).
  int32_t Consumers(const Node* node) const override;
  // Whether the caller's progress callback stopped this evaluation (see
  // Progress.h): a node that runs long over one strip stops its work.
  bool Stopped() const;
  // State shared by every worker of this evaluation under `key` (a node's
  // SharedBytes key): made on first use, dropped with the evaluation.
  template <class T>
  std::shared_ptr<T> Shared(const std::string& key) {
    return std::static_pointer_cast<T>(
        SharedState(key, [] { return std::static_pointer_cast<void>(std::make_shared<T>()); }));
  }

 private:
  std::shared_ptr<void> SharedState(const std::string& key, const std::function<std::shared_ptr<void>()>& make);

  friend void KeepHandles(EvalContext& ctx, KeptBetweenEvaluations& kept);
  friend void TakeKeptHandles(EvalContext& ctx, KeptBetweenEvaluations& kept);

  std::shared_ptr<const EvalPlan> plan_;
  std::shared_ptr<TilePool> pool_;
  struct Kept {
    TilePtr tile;
    int32_t remaining = 0;
  };
  std::map<std::tuple<const Node*, int32_t, int32_t>, Kept> memo_;
  std::unordered_map<std::string, void*> handles_;
  int32_t strip0_ = 0;
  int32_t strip1_ = 0;
};

// What evaluations of one root that read its rows a batch after another
// keep from one to the next: the state its nodes share (the block rows
// decoded from its files: a batch that takes part of a tiled file's block
// row leaves the rest to the next batch instead of decoding it again), and
// the file handles of an evaluation done on the caller alone. One
// evaluation at a time may use it.
struct KeptBetweenEvaluations;
std::shared_ptr<KeptBetweenEvaluations> KeepBetweenEvaluations();

struct EvalOptions {
  int32_t workers = 0;                           // 0: os::DefaultWorkerCount()
  int32_t stripRows = 0;                         // 0: StripRows(root)
  std::shared_ptr<KeptBetweenEvaluations> kept;  // none: nothing kept
};

// The widest rows the engine holds: one strip of the fewest rows it computes
// at a time (8 rows, 9 bytes a cell) within its working memory of 512 MiB,
// 7456540 columns. Every place that makes buffers of whole rows refuses a
// wider raster first: error 20040, "<what> is <cols> columns wide; ..." (a
// raster of 2^31 columns has rows of 16 GB of doubles).
int64_t MostColumns();
void RequireColumnsHeld(int64_t cols, const std::string& what);
// Rows of input the whole graph needs around an output window.
int32_t TotalHalo(const NodePtr& root);
// The strip height an evaluation of the whole root uses.
int32_t StripRows(const NodePtr& root);

// What an evaluation of rows [0, rows) of root runs with when `workers` are
// asked for: strips as high as the engine's memory budget allows with all of
// them (never under 8 rows), fewer workers only when even those do not fit.
struct EvalSizes {
  int32_t stripRows = 0;
  int32_t workers = 1;
};
EvalSizes PlannedSizes(const NodePtr& root, int32_t rows, int32_t workers);

// Receives each finished strip [strip.r0, strip.r1) in row order on the thread
// that called Evaluate.
using StripSink = std::function<void(const Tile& strip)>;

// Evaluates rows [r0, r1) of root. An error raised by a node or the sink
// stops the evaluation and is rethrown here. A scalar root without a grid is
// error 20040 "A constant raster has no extent".
void Evaluate(const NodePtr& root, int32_t r0, int32_t r1, const StripSink& sink, const EvalOptions& options = {});

// The same with each strip's work in two stages: `onWorker` runs on the
// worker that computed the strip, as soon as it is done (what does not depend
// on the order of the strips: a conversion, a check), and what it returns
// goes to `inOrder` on the calling thread, strip after strip in row order. The
// strip's tile is released in between, so the strips waiting for the sink hold
// only what `onWorker` kept of them.
template <class Prepared>
void EvaluateInStages(const NodePtr& root, int32_t r0, int32_t r1,
                      const std::function<Prepared(const Tile& strip)>& onWorker,
                      const std::function<void(Prepared& strip)>& inOrder, const EvalOptions& options = {});

// What EvaluateInStages runs on: a strip's first stage yields a prepared strip
// (never empty), handed to the second.
using PreparedStrip = std::shared_ptr<void>;
void EvaluateStaged(const NodePtr& root, int32_t r0, int32_t r1,
                    const std::function<PreparedStrip(const TilePtr& strip)>& onWorker,
                    const std::function<void(PreparedStrip& strip)>& inOrder, const EvalOptions& options);

template <class Prepared>
void EvaluateInStages(const NodePtr& root, int32_t r0, int32_t r1,
                      const std::function<Prepared(const Tile& strip)>& onWorker,
                      const std::function<void(Prepared& strip)>& inOrder, const EvalOptions& options) {
  EvaluateStaged(
      root, r0, r1, [&](const TilePtr& strip) -> PreparedStrip { return std::make_shared<Prepared>(onWorker(*strip)); },
      [&](PreparedStrip& strip) { inOrder(*static_cast<Prepared*>(strip.get())); }, options);
}
// The same, collected into one tile.
Tile EvaluateTile(const NodePtr& root, int32_t r0, int32_t r1, const EvalOptions& options = {});

}  // namespace host::engine
