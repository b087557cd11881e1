#include "platform/host/engine/Focal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <mutex>

#include "platform/host/Error.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

// A cell takes part in the statistics when it is valid and finite: an
// infinite or NaN value is NoData for them, so it cannot turn the sums of
// every later window of its row into inf - inf.
inline bool Counts(uint8_t ok, double z) { return ok && std::isfinite(z); }

// a + b as the rounded sum and the exact rounding error (Knuth's TwoSum).
inline void AddExactly(double& hi, double& lo, double d) {
  const double s = hi + d;
  const double back = s - hi;
  lo += (hi - (s - back)) + (d - back);
  hi = s;
}

// The running sums of one input row at one column: where the prefixes of
// the next strip of columns start. (The counts and the valid columns need no
// state: a window reads only their differences and the columns inside it.)
struct RowState {
  double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
};

// Per input row, over the columns [base, end) of one strip (its own columns
// and a halo both ways), prefix sums over columns [0, k) of (z - c),
// (z - c)^2, the valid count and the count of valid cells differing from the
// previous valid cell of the row; and, per column, the first valid column at
// or after it and the last valid column at or before it. Prefix k is kept at
// k - base: the sums go on from the row's state at base, so they are the
// very sums of a whole row's prefix (the counts start again at 0; only their
// differences are read).
//
// A window's sum is a difference of two prefixes, so a large value earlier
// in the row would swamp every later window, even those that do not hold it.
// Two things keep the windows apart: the sums are kept as a rounded part and
// its exact rounding error (s1 + e1, s2 + e2), and a spike, a cell farther
// from the shift than 2^24 times the row's median distance, stays out of the
// prefixes altogether; a window adds its spikes one by one (nextSpike chains
// them), so only the windows that hold a spike see it.
struct PrefixRows {
  int32_t base = 0, width = 0;
  std::vector<double> s1, e1, s2, e2;
  std::vector<int32_t> count, changes, nextValid, prevValid, nextSpike;
  std::vector<uint8_t> hasSpikes, allValid;

  // The sums of squares only for a standard deviation: a mean's ring is a
  // third smaller.
  void Resize(int32_t rows, int32_t columns, bool squares) {
    const size_t n = static_cast<size_t>(rows) * (columns + 1);
    s1.resize(n), e1.resize(n);
    if (squares) s2.resize(n), e2.resize(n);
    count.resize(n), changes.resize(n), nextValid.resize(n), prevValid.resize(n), nextSpike.resize(n);
    hasSpikes.resize(static_cast<size_t>(rows)), allValid.resize(static_cast<size_t>(rows));
  }
  // The strip the rows are built for next: columns [b, e).
  void Start(int32_t b, int32_t e) { base = b, width = e - b; }
  size_t Offset(int32_t row) const { return static_cast<size_t>(row) * (width + 1); }

  // Builds row `row` of the ring from the input row z, going on from `state`
  // at base; `state` leaves holding the row's state at column `next` (the
  // next strip's base; none when next is outside [base, base + width)).
  void Build(int32_t row, const double* z, const uint8_t* ok, double shift, double spike, bool squares, RowState& state,
             int32_t next) {
    const size_t o = Offset(row);
    double* p1 = &s1[o];
    double* q1 = &e1[o];
    double* p2 = squares ? &s2[o] : nullptr;
    double* q2 = squares ? &e2[o] : nullptr;
    int32_t* pv = &count[o];
    int32_t* pc = &changes[o];
    int32_t* nv = &nextValid[o];
    int32_t* lv = &prevValid[o];
    int32_t* ns = &nextSpike[o];
    double a1 = state.a1, b1 = state.b1, a2 = state.a2, b2 = state.b2;
    int32_t nvalid = 0, nchange = 0, last = -1;
    double lastValue = 0;
    p1[0] = a1, q1[0] = b1, pv[0] = 0, pc[0] = 0;
    if (squares) p2[0] = a2, q2[0] = b2;
    const int32_t end = base + width;
    for (int32_t k = base; k < end; ++k) {
      if (k == next) state = RowState{a1, b1, a2, b2};
      if (Counts(ok[k], z[k])) {
        const double d = z[k] - shift;
        if (!(std::fabs(d) > spike)) {
          AddExactly(a1, b1, d);
          if (squares) AddExactly(a2, b2, d * d);
        }
        ++nvalid;
        if (last >= 0 && z[k] != lastValue) ++nchange;
        last = k;
        lastValue = z[k];
      }
      const int32_t i = k - base;
      lv[i] = last;
      p1[i + 1] = a1, q1[i + 1] = b1, pv[i + 1] = nvalid, pc[i + 1] = nchange;
      if (squares) p2[i + 1] = a2, q2[i + 1] = b2;
    }
    // Past the strip's end stands for "none in the strip": a window lies
    // inside its strip, so it never reads more than that.
    int32_t nextOne = end, nextSpiky = end;
    ns[width] = end;
    for (int32_t k = end - 1; k >= base; --k) {
      if (Counts(ok[k], z[k])) {
        nextOne = k;
        if (std::fabs(z[k] - shift) > spike) nextSpiky = k;
      }
      nv[k - base] = nextOne;
      ns[k - base] = nextSpiky;
    }
    hasSpikes[static_cast<size_t>(row)] = nextSpiky < end;
    allValid[static_cast<size_t>(row)] = nvalid == width;
  }
};

// 2^24 times the median distance of the row's cells from the shift (the
// smallest positive double when that is 0): nearer cells go into the
// prefixes, where the rounding errors they leave stay far below what a
// 32-bit result can show. Only which cells lie beyond it matters: when fewer
// than half the cells lie nearer than 2^-24 of the farthest one, the median
// is at least that, so no cell is a spike, and the median is not looked for.
double SpikeDistance(const double* z, const uint8_t* ok, int32_t cols, double shift, std::vector<double>& distances) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  int32_t valid = 0;
  double farthest = 0;
  for (int32_t k = 0; k < cols; ++k)
    if (Counts(ok[k], z[k])) ++valid, farthest = std::max(farthest, std::fabs(z[k] - shift));
  if (valid == 0) return kInfinity;
  const double near = farthest / 16777216.0;
  if (near >= std::numeric_limits<double>::min() && near < kInfinity) {
    int32_t nearer = 0;
    for (int32_t k = 0; k < cols; ++k) nearer += Counts(ok[k], z[k]) && std::fabs(z[k] - shift) < near;
    if (nearer <= valid / 2) return kInfinity;
  }
  distances.clear();
  for (int32_t k = 0; k < cols; ++k)
    if (Counts(ok[k], z[k])) distances.push_back(std::fabs(z[k] - shift));
  const auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
  std::nth_element(distances.begin(), middle, distances.end());
  return std::max(*middle, std::numeric_limits<double>::min()) * 16777216.0;
}

// The running state of the cells [x0, x0 + width) of one output row: sums
// and the flatness of each cell's window over the runs added so far; cell x
// at x - x0.
struct RowAccumulator {
  std::vector<double> s1, s2, flatValue;
  std::vector<int32_t> n, missing;
  std::vector<uint8_t> flat;  // 0 no valid cell yet, 1 flat so far, 2 not flat
  int32_t x0 = 0;
  int32_t undecided = 0;  // cells whose window may still be flat
  int32_t fullCount = 0;  // valid cells every cell has beyond n

  void Reset(int32_t first, int32_t width) {
    x0 = first;
    s1.assign(width, 0.0), s2.assign(width, 0.0), flatValue.assign(width, 0.0);
    n.assign(width, 0), missing.assign(width, 0), flat.assign(width, 0);
    undecided = width;
    fullCount = 0;
  }
};

class FocalNode final : public Node {
 public:
  FocalNode(NodePtr input, FocalStatistic statistic, std::vector<RowRun> runs, bool ignoreNoData, int32_t halo,
            int32_t stripColumns)
      : Node(input->Grid(), pixel::Float32, kFloatNoData, halo, {input}),
        statistic_(statistic),
        runs_(std::move(runs)),
        ignoreNoData_(ignoreNoData),
        stripColumns_(stripColumns) {
    for (const RowRun& r : runs_) reach_ = std::max({reach_, std::abs(r.i0), std::abs(r.i1)});
  }

  const char* Kind() const override { return "Focal"; }

  // The ring of prefix rows of one strip, the accumulator of its cells and
  // each input row's state and spike distance.
  int64_t ScratchBytes(int32_t rows) const override {
    const bool wantStd = statistic_ == FocalStatistic::StandardDeviation;
    const int64_t perCell = (wantStd ? 4 : 2) * sizeof(double) + 5 * sizeof(int32_t);
    const int32_t strip = StripColumns(Grid().cols);
    const int64_t region = std::min(Grid().cols, RegionColumns(strip));
    const int64_t ring = static_cast<int64_t>(RingRows(rows)) * (region + 1) * perCell;
    const int64_t accumulator = static_cast<int64_t>(strip) * (3 * sizeof(double) + 2 * sizeof(int32_t) + 1);
    const int64_t perRow = sizeof(RowState) + sizeof(double);
    return ring + accumulator + static_cast<int64_t>(rows) * perRow + static_cast<int64_t>(Grid().cols) * 8;
  }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const double c = Shift();
    const GridSpec& g = Grid();
    const int32_t cols = g.cols;
    const int32_t ia = std::max(0, r0 - Halo());
    const int32_t ib = std::min(g.rows, r1 + Halo());
    TilePtr in = ctx.Rows(Children()[0], ia, ib);
    const bool wantStd = statistic_ == FocalStatistic::StandardDeviation;

    // The band goes strip by strip of columns, each strip row by row. The
    // prefixes of the input rows live in a ring of 2 * halo + 1 rows of one
    // strip, built as the output rows reach them: the scratch is one
    // window's rows of one strip whatever the height of the band and the
    // width of the raster (a circle of 25 cells over 16384 columns would
    // hold 30 MB of prefixes per worker), and the rows a cell reads stay in
    // the core's cache. Each cell adds its runs in the same order, and a
    // strip's prefixes go on from the row's sums at its base, so the
    // results do not depend on the strips.
    thread_local PrefixRows prefix;
    thread_local std::vector<RowState> states;
    thread_local std::vector<double> spikes, distances;
    const int32_t ring = RingRows(ib - ia);
    const int32_t strip = StripColumns(cols);
    prefix.Resize(ring, std::min(cols, RegionColumns(strip)), wantStd);
    states.assign(static_cast<size_t>(ib - ia), RowState{});
    spikes.resize(static_cast<size_t>(ib - ia));
    for (int32_t r = ia; r < ib; ++r) {
      const size_t o = in->Index(0, r);
      spikes[static_cast<size_t>(r - ia)] = SpikeDistance(&in->values[o], &in->valid[o], cols, c, distances);
    }

    out.Resize(r0, r1, cols);
    for (int32_t x0 = 0; x0 < cols; x0 += strip) {
      const int32_t x1 = std::min(cols, x0 + strip);
      const int32_t base = std::max(0, x0 - reach_);
      prefix.Start(base, std::min(cols, x1 + reach_));
      const int32_t next = x1 < cols ? std::max(0, x1 - reach_) : -1;
      int32_t built = ia;
      for (int32_t y = r0; y < r1; ++y) {
        for (const int32_t last = std::min(ib, y + Halo() + 1); built < last; ++built) {
          const size_t o = in->Index(0, built);
          const size_t row = static_cast<size_t>(built - ia);
          prefix.Build((built - ia) % ring, &in->values[o], &in->valid[o], c, spikes[row], wantStd, states[row], next);
        }
        acc.Reset(x0, x1 - x0);
        for (const RowRun& run : runs_) {
          const int32_t yy = y + run.j;
          if (yy < 0 || yy >= g.rows) continue;
          AddRun(prefix, (yy - ia) % ring, &in->values[in->Index(0, yy)], c, run, cols, wantStd, !ignoreNoData_);
        }
        FinishCells(c, &out.values[out.Index(0, y)], &out.valid[out.Index(0, y)], wantStd);
      }
    }
    Finish(out);
  }

 private:
  // The statistic of the accumulator's cells from their sums.
  void FinishCells(double c, double* v, uint8_t* ok, bool wantStd) const {
    const int32_t width = static_cast<int32_t>(acc.n.size());
    for (int32_t i = 0; i < width; ++i) {
      const int32_t x = acc.x0 + i;
      const int32_t n = acc.n[i] + acc.fullCount;
      if (n == 0 || (!ignoreNoData_ && acc.missing[i] > 0)) {
        ok[x] = 0;
        continue;
      }
      ok[x] = 1;
      const bool flat = acc.flat[i] == 1;
      if (wantStd) {
        v[x] = flat ? 0.0 : std::sqrt(std::max(0.0, (acc.s2[i] - acc.s1[i] * acc.s1[i] / n) / n));
      } else {
        v[x] = flat ? acc.flatValue[i] : c + acc.s1[i] / n;
      }
      // A statistic the 32-bit output cannot hold (squares of 1e200
      // overflow; a mean of 1e300 is no float) is NoData, not inf.
      if (!(std::abs(v[x]) <= std::numeric_limits<float>::max())) ok[x] = 0;
    }
  }

  // Adds one run of one input row to every cell of the accumulator: first
  // the sums (straight loads in the interior, where no clipping is needed),
  // then the flatness of the cells whose window is still flat.
  static void AddRun(const PrefixRows& p, int32_t row, const double* z, double c, const RowRun& run, int32_t cols,
                     bool wantStd, bool countMissing) {
    const size_t o = p.Offset(row);
    const int32_t x0 = acc.x0, x1 = acc.x0 + static_cast<int32_t>(acc.n.size());
    // Cells whose run touches the raster: x + i1 >= 0 and x + i0 <= cols - 1.
    const int32_t xBegin = std::max(x0, -run.i1);
    const int32_t xEnd = std::min(x1, cols - run.i0);
    if (xBegin >= xEnd) return;
    const int32_t inBegin = std::min(std::max(xBegin, -run.i0), xEnd);
    const int32_t inEnd = std::max(inBegin, std::min(xEnd, cols - run.i1));
    const bool spikes = p.hasSpikes[static_cast<size_t>(row)] != 0;
    const bool full = p.allValid[static_cast<size_t>(row)] != 0;
    if (wantStd) {
      if (countMissing)
        AddSums<true, true>(p, o, run, cols, xBegin, inBegin, inEnd, xEnd, false);
      else
        AddSums<true, false>(p, o, run, cols, xBegin, inBegin, inEnd, xEnd, full);
      if (spikes) AddSpikes<true>(p, o, z, c, run, cols, xBegin, xEnd);
    } else {
      if (countMissing)
        AddSums<false, true>(p, o, run, cols, xBegin, inBegin, inEnd, xEnd, false);
      else
        AddSums<false, false>(p, o, run, cols, xBegin, inBegin, inEnd, xEnd, full);
      if (spikes) AddSpikes<false>(p, o, z, c, run, cols, xBegin, xEnd);
    }
    // Once no window of the row can be flat, the later runs have nothing
    // to look at here.
    if (acc.undecided == 0) return;
    const int32_t B = p.base;
    const int32_t* pv = &p.count[o];
    const int32_t* pc = &p.changes[o];
    const int32_t* nv = &p.nextValid[o];
    const int32_t* lv = &p.prevValid[o];
    double* fv = acc.flatValue.data();
    uint8_t* flat = acc.flat.data();
    int32_t decided = 0;
    for (int32_t x = xBegin; x < xEnd; ++x) {
      const int32_t i = x - x0;
      const uint8_t st = flat[i];
      if (st == 2) continue;
      const int32_t a = std::max(0, x + run.i0), b = std::min(cols - 1, x + run.i1);
      if (pv[b + 1 - B] == pv[a - B]) continue;
      const int32_t f = nv[a - B], l = lv[b - B];
      if (pc[l + 1 - B] != pc[f + 1 - B] || (st == 1 && fv[i] != z[f])) {
        flat[i] = 2;
        ++decided;
      } else if (st == 0) {
        flat[i] = 1, fv[i] = z[f];
      }
    }
    acc.undecided -= decided;
  }

  // A run without valid cells adds exactly 0 to the sums (its prefix values
  // are equal), so the sums need no test per cell. The missing cells are
  // counted only when a NoData cell makes its windows NoData. In a row
  // without NoData (`full`) every whole window counts the run's width: that
  // is added once for all cells of the strip, and the cells without a whole
  // window take it back and count their own.
  template <bool Std, bool Missing>
  static void AddSums(const PrefixRows& p, size_t o, const RowRun& run, int32_t cols, int32_t xBegin, int32_t inBegin,
                      int32_t inEnd, int32_t xEnd, bool full) {
    const int32_t B = p.base, x0 = acc.x0;
    const double* p1 = &p.s1[o];
    const double* q1 = &p.e1[o];
    const double* p2 = Std ? &p.s2[o] : nullptr;
    const double* q2 = Std ? &p.e2[o] : nullptr;
    const int32_t* pv = &p.count[o];
    double* s1 = acc.s1.data();
    double* s2 = acc.s2.data();
    int32_t* n = acc.n.data();
    int32_t* miss = acc.missing.data();
    auto clipped = [&](int32_t x) {
      const int32_t a = std::max(0, x + run.i0) - B, b = std::min(cols - 1, x + run.i1) + 1 - B;
      const int32_t cnt = pv[b] - pv[a];
      const int32_t i = x - x0;
      if (Missing) miss[i] += (b - a) - cnt;
      n[i] += cnt;
      s1[i] += (p1[b] - p1[a]) + (q1[b] - q1[a]);
      if (Std) s2[i] += (p2[b] - p2[a]) + (q2[b] - q2[a]);
    };
    for (int32_t x = xBegin; x < inBegin; ++x) clipped(x);
    // Inside, cell x - x0 reads prefixes x + i0 - B and x + i1 + 1 - B, both
    // at or after the strip's base.
    const int32_t width = run.i1 - run.i0 + 1;
    const int32_t i0 = x0 + run.i0 - B, i1 = x0 + run.i1 + 1 - B;
    if (full) {
      acc.fullCount += width;
      const int32_t cells = static_cast<int32_t>(acc.n.size());
      for (int32_t i = 0; i < inBegin - x0; ++i) n[i] -= width;
      for (int32_t i = inEnd - x0; i < cells; ++i) n[i] -= width;
      for (int32_t i = inBegin - x0; i < inEnd - x0; ++i) {
        s1[i] += (p1[i + i1] - p1[i + i0]) + (q1[i + i1] - q1[i + i0]);
        if (Std) s2[i] += (p2[i + i1] - p2[i + i0]) + (q2[i + i1] - q2[i + i0]);
      }
    } else {
      for (int32_t i = inBegin - x0; i < inEnd - x0; ++i) {
        const int32_t cnt = pv[i + i1] - pv[i + i0];
        if (Missing) miss[i] += width - cnt;
        n[i] += cnt;
        s1[i] += (p1[i + i1] - p1[i + i0]) + (q1[i + i1] - q1[i + i0]);
        if (Std) s2[i] += (p2[i + i1] - p2[i + i0]) + (q2[i + i1] - q2[i + i0]);
      }
    }
    for (int32_t x = inEnd; x < xEnd; ++x) clipped(x);
  }

  // The spikes each window of the run holds, added one by one.
  template <bool Std>
  static void AddSpikes(const PrefixRows& p, size_t o, const double* z, double c, const RowRun& run, int32_t cols,
                        int32_t xBegin, int32_t xEnd) {
    const int32_t B = p.base, x0 = acc.x0;
    const int32_t* ns = &p.nextSpike[o];
    double* s1 = acc.s1.data();
    double* s2 = acc.s2.data();
    for (int32_t x = xBegin; x < xEnd; ++x) {
      const int32_t a = std::max(0, x + run.i0), b = std::min(cols - 1, x + run.i1);
      for (int32_t k = ns[a - B]; k <= b; k = ns[k + 1 - B]) {
        const double d = z[k] - c;
        s1[x - x0] += d;
        if (Std) s2[x - x0] += d * d;
      }
    }
  }

  // Columns of a strip: the prefix sums and counts of a window's rows of a
  // strip and its halos in about 512 KiB, so they stay in a core's cache
  // while every output row of the strip reads them; wide enough that the
  // halo columns built again per strip are a small share.
  int32_t StripColumns(int32_t cols) const {
    if (stripColumns_ > 0) return std::min(stripColumns_, std::max(cols, 1));
    const int64_t rowBytes = 2 * sizeof(double) + sizeof(int32_t);
    const int64_t fit = (512 << 10) / (rowBytes * (2 * Halo() + 1)) - 2 * reach_;
    const int64_t strip = std::clamp<int64_t>(fit / 64 * 64, std::max(256, 4 * reach_), 4096);
    return static_cast<int32_t>(std::min<int64_t>(strip, std::max(cols, 1)));
  }

  // Columns of one strip's prefixes: its own and the runs' reach both ways.
  int32_t RegionColumns(int32_t strip) const { return strip + 2 * reach_; }

  // Input rows whose prefixes one output row needs at once.
  int32_t RingRows(int32_t inputRows) const { return std::min(inputRows, 2 * Halo() + 1); }

  // The first valid finite input cell in row-major order, fixed per input.
  double Shift() const {
    std::call_once(shiftOnce_, [&] {
      const NodePtr& input = Children()[0];
      EvalContext ctx(nullptr);
      for (int32_t r = 0; r < input->Grid().rows; r += 64) {
        TilePtr t = ctx.Rows(input, r, std::min(input->Grid().rows, r + 64));
        for (size_t k = 0; k < t->valid.size(); ++k)
          if (Counts(t->valid[k], t->values[k])) {
            shift_ = t->values[k];
            return;
          }
      }
    });
    return shift_;
  }

  static thread_local RowAccumulator acc;
  FocalStatistic statistic_;
  std::vector<RowRun> runs_;
  bool ignoreNoData_;
  int32_t stripColumns_;  // 0: chosen for the cache
  int32_t reach_ = 0;     // the farthest column of a run from its cell
  mutable std::once_flag shiftOnce_;
  mutable double shift_ = 0.0;
};

thread_local RowAccumulator FocalNode::acc;

}  // namespace

NodePtr MakeFocal(NodePtr input, FocalStatistic statistic, std::vector<RowRun> runs, bool ignoreNoData) {
  return MakeFocal(std::move(input), statistic, std::move(runs), ignoreNoData, 0);
}

NodePtr MakeFocal(NodePtr input, FocalStatistic statistic, std::vector<RowRun> runs, bool ignoreNoData,
                  int32_t stripColumns) {
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  if (runs.empty()) throw Error(err::EngineInvalid, "RasterEngine", "The neighborhood holds no cell");
  if (statistic != FocalStatistic::Mean && statistic != FocalStatistic::StandardDeviation) {
    throw Error(err::EngineInvalid, "RasterEngine",
                "Unsupported focal statistic " + std::to_string(static_cast<int32_t>(statistic)));
  }
  int32_t halo = 0;
  for (const auto& r : runs) halo = std::max(halo, std::abs(r.j));
  return std::make_shared<FocalNode>(std::move(input), statistic, std::move(runs), ignoreNoData, halo,
                                     std::max(0, stripColumns));
}

}  // namespace host::engine
