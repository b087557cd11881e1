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

// Per input row, prefix sums over columns [0, k) of (z - c), (z - c)^2, the
// valid count and the count of valid cells differing from the previous valid
// cell of the row; and, per column, the first valid column at or after it
// and the last valid column at or before it.
//
// A window's sum is a difference of two prefixes, so a large value earlier
// in the row would swamp every later window, even those that do not hold it.
// Two things keep the windows apart: the sums are kept as a rounded part and
// its exact rounding error (s1 + e1, s2 + e2), and a spike, a cell farther
// from the shift than 2^24 times the row's median distance, stays out of the
// prefixes altogether; a window adds its spikes one by one (nextSpike chains
// them), so only the windows that hold a spike see it.
struct PrefixRows {
  int32_t cols = 0;
  std::vector<double> s1, e1, s2, e2;
  std::vector<int32_t> count, changes, nextValid, prevValid, nextSpike;
  std::vector<uint8_t> hasSpikes;
  std::vector<double> distances;  // scratch for the median

  // The sums of squares only for a standard deviation: a mean's ring is a
  // quarter smaller, so wide rasters keep taller bands.
  void Resize(int32_t rows, int32_t columns, bool squares) {
    cols = columns;
    const size_t n = static_cast<size_t>(rows) * (columns + 1);
    s1.resize(n), e1.resize(n);
    if (squares) s2.resize(n), e2.resize(n);
    count.resize(n), changes.resize(n), nextValid.resize(n), prevValid.resize(n), nextSpike.resize(n);
    hasSpikes.resize(static_cast<size_t>(rows));
  }
  size_t Offset(int32_t row) const { return static_cast<size_t>(row) * (cols + 1); }

  void Build(int32_t row, const double* z, const uint8_t* ok, double shift, bool squares) {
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
    const double spike = SpikeDistance(z, ok, shift);
    double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
    int32_t nvalid = 0, nchange = 0, last = -1;
    double lastValue = 0;
    p1[0] = 0, q1[0] = 0, pv[0] = 0, pc[0] = 0;
    if (squares) p2[0] = 0, q2[0] = 0;
    for (int32_t k = 0; k < cols; ++k) {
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
      lv[k] = last;
      p1[k + 1] = a1, q1[k + 1] = b1, pv[k + 1] = nvalid, pc[k + 1] = nchange;
      if (squares) p2[k + 1] = a2, q2[k + 1] = b2;
    }
    int32_t next = cols, nextSpiky = cols;
    ns[cols] = cols;
    for (int32_t k = cols - 1; k >= 0; --k) {
      if (Counts(ok[k], z[k])) {
        next = k;
        if (std::fabs(z[k] - shift) > spike) nextSpiky = k;
      }
      nv[k] = next;
      ns[k] = nextSpiky;
    }
    hasSpikes[static_cast<size_t>(row)] = nextSpiky < cols;
  }

 private:
  // 2^24 times the median distance of the row's cells from the shift (the
  // smallest positive double when that is 0): nearer cells go into the
  // prefixes, where the rounding errors they leave stay far below what a
  // 32-bit result can show.
  double SpikeDistance(const double* z, const uint8_t* ok, double shift) {
    distances.clear();
    for (int32_t k = 0; k < cols; ++k)
      if (Counts(ok[k], z[k])) distances.push_back(std::fabs(z[k] - shift));
    if (distances.empty()) return std::numeric_limits<double>::infinity();
    const auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
    std::nth_element(distances.begin(), middle, distances.end());
    return std::max(*middle, std::numeric_limits<double>::min()) * 16777216.0;
  }
};

// The running state of one output row: sums and the flatness of each
// cell's window over the runs added so far.
struct RowAccumulator {
  std::vector<double> s1, s2, flatValue;
  std::vector<int32_t> n, missing;
  std::vector<uint8_t> flat;  // 0 no valid cell yet, 1 flat so far, 2 not flat
  int32_t undecided = 0;      // cells whose window may still be flat

  void Reset(int32_t cols) {
    s1.assign(cols, 0.0), s2.assign(cols, 0.0), flatValue.assign(cols, 0.0);
    n.assign(cols, 0), missing.assign(cols, 0), flat.assign(cols, 0);
    undecided = cols;
  }
};

class FocalNode final : public Node {
 public:
  FocalNode(NodePtr input, FocalStatistic statistic, std::vector<RowRun> runs, bool ignoreNoData, int32_t halo)
      : Node(input->Grid(), pixel::Float32, kFloatNoData, halo, {input}),
        statistic_(statistic),
        runs_(std::move(runs)),
        ignoreNoData_(ignoreNoData) {}

  const char* Kind() const override { return "Focal"; }

  int64_t ScratchBytes(int32_t rows) const override {
    const int64_t perCell = statistic_ == FocalStatistic::StandardDeviation ? 60 : 44;
    return static_cast<int64_t>(RingRows(rows)) * (Grid().cols + 1) * perCell;
  }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    const double c = Shift();
    const GridSpec& g = Grid();
    const int32_t cols = g.cols;
    const int32_t ia = std::max(0, r0 - Halo());
    const int32_t ib = std::min(g.rows, r1 + Halo());
    TilePtr in = ctx.Rows(Children()[0], ia, ib);
    const bool wantStd = statistic_ == FocalStatistic::StandardDeviation;

    // The prefixes of the input rows live in a ring of 2 * halo + 1 rows,
    // built as the output rows reach them: the scratch stays the size of one
    // window whatever the height of the band.
    thread_local PrefixRows prefix;
    const int32_t ring = RingRows(ib - ia);
    prefix.Resize(ring, cols, wantStd);
    int32_t built = ia;

    out.Resize(r0, r1, cols);
    for (int32_t y = r0; y < r1; ++y) {
      for (const int32_t last = std::min(ib, y + Halo() + 1); built < last; ++built) {
        const size_t o = in->Index(0, built);
        prefix.Build((built - ia) % ring, &in->values[o], &in->valid[o], c, wantStd);
      }
      acc.Reset(cols);
      for (const RowRun& run : runs_) {
        const int32_t yy = y + run.j;
        if (yy < 0 || yy >= g.rows) continue;
        AddRun(prefix, (yy - ia) % ring, &in->values[in->Index(0, yy)], c, run, cols, wantStd);
      }
      double* v = &out.values[out.Index(0, y)];
      uint8_t* ok = &out.valid[out.Index(0, y)];
      for (int32_t x = 0; x < cols; ++x) {
        const int32_t n = acc.n[x];
        if (n == 0 || (!ignoreNoData_ && acc.missing[x] > 0)) {
          ok[x] = 0;
          continue;
        }
        ok[x] = 1;
        const bool flat = acc.flat[x] == 1;
        if (wantStd) {
          v[x] = flat ? 0.0 : std::sqrt(std::max(0.0, (acc.s2[x] - acc.s1[x] * acc.s1[x] / n) / n));
        } else {
          v[x] = flat ? acc.flatValue[x] : c + acc.s1[x] / n;
        }
        // A statistic the 32-bit output cannot hold (squares of 1e200
        // overflow; a mean of 1e300 is no float) is NoData, not inf.
        if (!(std::abs(v[x]) <= std::numeric_limits<float>::max())) ok[x] = 0;
      }
    }
    Finish(out);
  }

 private:
  // Adds one run of one input row to every cell of the output row: first the
  // sums (straight loads in the interior, where no clipping is needed), then
  // the flatness of the cells whose window is still flat.
  static void AddRun(const PrefixRows& p, int32_t row, const double* z, double c, const RowRun& run, int32_t cols,
                     bool wantStd) {
    const size_t o = p.Offset(row);
    // Cells whose run touches the raster: x + i1 >= 0 and x + i0 <= cols - 1.
    const int32_t xBegin = std::max(0, -run.i1);
    const int32_t xEnd = std::min(cols, cols - run.i0);
    const int32_t inBegin = std::min(std::max(xBegin, -run.i0), xEnd);
    const int32_t inEnd = std::max(inBegin, std::min(xEnd, cols - run.i1));
    const bool spikes = p.hasSpikes[static_cast<size_t>(row)] != 0;
    if (wantStd) {
      AddSums<true>(p, o, run, cols, xBegin, inBegin, inEnd, xEnd);
      if (spikes) AddSpikes<true>(p, o, z, c, run, cols, xBegin, xEnd);
    } else {
      AddSums<false>(p, o, run, cols, xBegin, inBegin, inEnd, xEnd);
      if (spikes) AddSpikes<false>(p, o, z, c, run, cols, xBegin, xEnd);
    }
    // Once no window of the row can be flat, the later runs have nothing
    // to look at here.
    if (acc.undecided == 0) return;
    const int32_t* pv = &p.count[o];
    const int32_t* pc = &p.changes[o];
    const int32_t* nv = &p.nextValid[o];
    const int32_t* lv = &p.prevValid[o];
    double* fv = acc.flatValue.data();
    uint8_t* flat = acc.flat.data();
    int32_t decided = 0;
    for (int32_t x = xBegin; x < xEnd; ++x) {
      const uint8_t st = flat[x];
      if (st == 2) continue;
      const int32_t a = std::max(0, x + run.i0), b = std::min(cols - 1, x + run.i1);
      if (pv[b + 1] == pv[a]) continue;
      const int32_t f = nv[a], l = lv[b];
      if (pc[l + 1] != pc[f + 1] || (st == 1 && fv[x] != z[f])) {
        flat[x] = 2;
        ++decided;
      } else if (st == 0) {
        flat[x] = 1, fv[x] = z[f];
      }
    }
    acc.undecided -= decided;
  }

  // A run without valid cells adds exactly 0 to the sums (its prefix values
  // are equal), so the sums need no test per cell.
  template <bool Std>
  static void AddSums(const PrefixRows& p, size_t o, const RowRun& run, int32_t cols, int32_t xBegin, int32_t inBegin,
                      int32_t inEnd, int32_t xEnd) {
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
      const int32_t a = std::max(0, x + run.i0), b = std::min(cols - 1, x + run.i1);
      const int32_t cnt = pv[b + 1] - pv[a];
      miss[x] += (b - a + 1) - cnt;
      n[x] += cnt;
      s1[x] += (p1[b + 1] - p1[a]) + (q1[b + 1] - q1[a]);
      if (Std) s2[x] += (p2[b + 1] - p2[a]) + (q2[b + 1] - q2[a]);
    };
    for (int32_t x = xBegin; x < inBegin; ++x) clipped(x);
    const int32_t width = run.i1 - run.i0 + 1;
    const int32_t i0 = run.i0, i1 = run.i1 + 1;
    for (int32_t x = inBegin; x < inEnd; ++x) {
      const int32_t cnt = pv[x + i1] - pv[x + i0];
      miss[x] += width - cnt;
      n[x] += cnt;
      s1[x] += (p1[x + i1] - p1[x + i0]) + (q1[x + i1] - q1[x + i0]);
      if (Std) s2[x] += (p2[x + i1] - p2[x + i0]) + (q2[x + i1] - q2[x + i0]);
    }
    for (int32_t x = inEnd; x < xEnd; ++x) clipped(x);
  }

  // The spikes each window of the run holds, added one by one.
  template <bool Std>
  static void AddSpikes(const PrefixRows& p, size_t o, const double* z, double c, const RowRun& run, int32_t cols,
                        int32_t xBegin, int32_t xEnd) {
    const int32_t* ns = &p.nextSpike[o];
    double* s1 = acc.s1.data();
    double* s2 = acc.s2.data();
    for (int32_t x = xBegin; x < xEnd; ++x) {
      const int32_t a = std::max(0, x + run.i0), b = std::min(cols - 1, x + run.i1);
      for (int32_t k = ns[a]; k <= b; k = ns[k + 1]) {
        const double d = z[k] - c;
        s1[x] += d;
        if (Std) s2[x] += d * d;
      }
    }
  }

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
  mutable std::once_flag shiftOnce_;
  mutable double shift_ = 0.0;
};

thread_local RowAccumulator FocalNode::acc;

}  // namespace

NodePtr MakeFocal(NodePtr input, FocalStatistic statistic, std::vector<RowRun> runs, bool ignoreNoData) {
  if (!input) throw Error(err::ObjectNotSet, "RasterEngine", "No input raster");
  if (runs.empty()) throw Error(err::EngineInvalid, "RasterEngine", "The neighborhood holds no cell");
  if (statistic != FocalStatistic::Mean && statistic != FocalStatistic::StandardDeviation) {
    throw Error(err::EngineInvalid, "RasterEngine",
                "Unsupported focal statistic " + std::to_string(static_cast<int32_t>(statistic)));
  }
  int32_t halo = 0;
  for (const auto& r : runs) halo = std::max(halo, std::abs(r.j));
  return std::make_shared<FocalNode>(std::move(input), statistic, std::move(runs), ignoreNoData, halo);
}

}  // namespace host::engine
