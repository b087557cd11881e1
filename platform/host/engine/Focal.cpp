#include "platform/host/engine/Focal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "platform/host/Error.h"
#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/Evaluate.h"

namespace host::engine {
namespace {

// A cell takes part in the statistics when it is valid and finite: an
// infinite or NaN value is NoData for them, so it cannot turn the sums of
// every later window of its row into inf - inf.
// (Branch-free, so the loops over whole rows that test it vectorise.)
inline bool Counts(uint8_t ok, double z) { return (ok != 0) & (std::fabs(z) <= std::numeric_limits<double>::max()); }

// a + b as the rounded sum and the exact rounding error (Knuth's TwoSum).
inline void AddExactly(double& hi, double& lo, double d) {
  const double s = hi + d;
  const double back = s - hi;
  lo += (hi - (s - back)) + (d - back);
  hi = s;
}

// Whether every cell of a row's strip counts and none is farther from the
// shift than the row's spike distance (most rows of a DEM), and the largest
// |z| among them.
[[gnu::target_clones("avx512f", "avx2", "default")]] bool PlainCells(const double* __restrict z,
                                                                     const uint8_t* __restrict ok, int32_t n,
                                                                     double shift, double spike, double& largest) {
  int32_t odd = 0;
  uint64_t big = 0;  // (non-negative doubles order as their bits do)
  for (int32_t i = 0; i < n; ++i) {
    const bool counts = Counts(ok[i], z[i]);
    odd |= !counts | (std::fabs(z[i] - shift) > spike);
    const uint64_t bits = std::bit_cast<uint64_t>(std::fabs(z[i])) & (0 - static_cast<uint64_t>(counts));
    big = bits > big ? bits : big;
  }
  largest = std::bit_cast<double>(big);
  return odd == 0;
}

// 1.5 * 2^52: for |y| <= 2^51, (y + it) - it is y rounded to an integer.
constexpr double kRoundToInteger = 6755399441055744.0;

// Whether x is a whole multiple of the power of two `unit`, for
// |x| <= 2^51 * unit. (The quotient is exact unless it underflows, and then
// the multiple it rounds to is not x.)
inline bool MultipleOf(double x, double unit, double scale) {
  const double y = x * scale;
  return ((y + kRoundToInteger) - kRoundToInteger) * unit == x;
}

using Lanes = double __attribute__((vector_size(64)));
using LaneMasks = int64_t __attribute__((vector_size(64)));
using Counts8 = int32_t __attribute__((vector_size(32)));

// Each lane plus the lanes before it. The shifted-in lanes are +0, which
// may turn an intermediate -0 into +0; see ExactPrefixes for why that
// cannot show.
inline void ScanLanes(Lanes& v) {
  const Lanes zero = {};
  v += __builtin_shufflevector(v, zero, 8, 0, 1, 2, 3, 4, 5, 6);
  v += __builtin_shufflevector(v, zero, 8, 8, 0, 1, 2, 3, 4, 5);
  v += __builtin_shufflevector(v, zero, 8, 8, 8, 8, 0, 1, 2, 3);
}

// The prefixes of a plain row's strip whose sums are all exact: p[i + 1] =
// p[0] + the sum of (z[k] - shift) for k <= i, and the changes of value as
// the compensated loop counts them (the error parts, all 0, are not
// written: the row is marked exact, and its readers then do not read them). The caller has made sure
// that every partial sum of p[0] and the differences, in any grouping,
// stays within 2^51 * unit, and that p[0] and the shift are multiples of
// unit; when every cell is one too (false otherwise, and the row is built
// the compensated way), every addition here is exact, so the order does not
// matter and each prefix is the very double the sequential chain gives, with
// an error part of 0. A prefix that is 0 is +0 as there: each is a sum with
// the previous prefix, never -0, so only a -0 from the other side could make
// it -0, and x + -0 with x = +0 is +0.
[[gnu::target_clones("avx512f", "avx2", "default")]] bool ExactPrefixes(const double* __restrict z, int32_t n,
                                                                        double shift, double unit, double* __restrict p,
                                                                        int32_t* __restrict changes) {
  const double scale = 1.0 / unit;
  double carry = p[0] + (z[0] - shift);
  bool off = !MultipleOf(z[0], unit, scale);
  p[1] = carry, changes[0] = changes[1] = 0;
  int32_t i = 1;
  if (n >= 9) {
    const Lanes one = {1, 1, 1, 1, 1, 1, 1, 1};
    Lanes carryLanes = Lanes{} + carry, changedLanes = {};
    LaneMasks offLanes = {};
    for (; i + 8 <= n; i += 8) {
      Lanes cells, previous;
      std::memcpy(&cells, z + i, sizeof cells);
      std::memcpy(&previous, z + i - 1, sizeof previous);
      const Lanes y = cells * scale;
      offLanes |= ((y + kRoundToInteger) - kRoundToInteger) * unit != cells;
      Lanes sums = cells - shift;
      ScanLanes(sums);
      sums += carryLanes;
      std::memcpy(p + i + 1, &sums, sizeof sums);
      Lanes changed = reinterpret_cast<Lanes>(reinterpret_cast<LaneMasks>(one) & (cells != previous));
      ScanLanes(changed);
      changed += changedLanes;
      const Counts8 counted = __builtin_convertvector(changed, Counts8);
      std::memcpy(changes + i + 1, &counted, sizeof counted);
      carryLanes = __builtin_shufflevector(sums, sums, 7, 7, 7, 7, 7, 7, 7, 7);
      changedLanes = __builtin_shufflevector(changed, changed, 7, 7, 7, 7, 7, 7, 7, 7);
    }
    for (int k = 0; k < 8; ++k) off |= offLanes[k] != 0;
    carry = carryLanes[0];
    changes[i] = static_cast<int32_t>(changedLanes[0]);
  }
  int32_t counted = changes[i];
  for (; i < n; ++i) {
    off |= !MultipleOf(z[i], unit, scale);
    carry += z[i] - shift;
    p[i + 1] = carry;
    changes[i + 1] = counted += z[i] != z[i - 1];
  }
  return !off;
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
  // A row all of whose cells count has none of count, nextValid, prevValid
  // and nextSpike written: its prefix count at k is k - base, its first and
  // last valid columns of a span are the span's ends, and it has no spike.
  std::vector<uint8_t> hasSpikes, allValid;
  // A row whose sums (of squares) all have no rounding error, as the
  // prefixes of a DEM's floats mostly are (their differences from the
  // shift are exact doubles, and so are their sums while they need no more
  // than 53 bits): its windows' error parts are all 0, so its sums are the
  // differences of the rounded parts alone, bit for bit (a row built the
  // fast way, see BuildExact, does not even write them).
  std::vector<uint8_t> exact1, exact2;

  // The sums of squares only for a standard deviation: a mean's ring is a
  // third smaller.
  void Resize(int32_t rows, int32_t columns, bool squares) {
    const size_t n = static_cast<size_t>(rows) * (columns + 1);
    s1.resize(n), e1.resize(n);
    if (squares) s2.resize(n), e2.resize(n);
    count.resize(n), changes.resize(n), nextValid.resize(n), prevValid.resize(n), nextSpike.resize(n);
    hasSpikes.resize(static_cast<size_t>(rows)), allValid.resize(static_cast<size_t>(rows));
    exact1.resize(static_cast<size_t>(rows)), exact2.resize(static_cast<size_t>(rows));
  }
  // The strip the rows are built for next: columns [b, e).
  void Start(int32_t b, int32_t e) { base = b, width = e - b; }
  size_t Offset(int32_t row) const { return static_cast<size_t>(row) * (width + 1); }

  // One row's valid columns and changes as flatness reads them, held by
  // value: the loops that store flags through a byte pointer would otherwise
  // reload the vectors' data for every cell.
  struct Spans {
    const int32_t *count, *changes, *nextValid, *prevValid;  // from the strip's base on
    int32_t base;
    bool full;  // every cell of the row counts (count and the neighbours unwritten)
    // The first and last valid columns f and l of columns [a, b] (a and b
    // when every cell counts); false when none of them is valid.
    bool ValidEnds(int32_t a, int32_t b, int32_t& f, int32_t& l) const {
      if (full) {
        f = a, l = b;
        return true;
      }
      if (count[b + 1 - base] == count[a - base]) return false;
      f = nextValid[a - base], l = prevValid[b - base];
      return true;
    }
    // Whether the valid cells from column f to column l hold more than one
    // value.
    bool Varies(int32_t f, int32_t l) const { return changes[l + 1 - base] != changes[f + 1 - base]; }
  };
  // Row `row`'s spans, indexed by column.
  Spans SpansOf(int32_t row) const {
    const size_t o = Offset(row);
    return {&count[o], &changes[o], &nextValid[o], &prevValid[o], base, allValid[static_cast<size_t>(row)] != 0};
  }

  // One input row to build into the ring: its cells z (and their validity
  // ok) of columns [base, base + width), z[0] at column base, its spike
  // distance, and its running sums at base, which leave holding the row's
  // sums at column `next` (the next strip's base; untouched when next is
  // outside [base, base + width)).
  struct RowToBuild {
    int32_t row;
    const double* z;
    const uint8_t* ok;
    double spike;
    RowState* state;
  };

  // Builds N rows of the ring side by side. A row's sums depend on each
  // other cell after cell, so one row alone keeps the core waiting for each
  // addition; the chains of two rows interleave. Every row gets exactly the
  // numbers it would get alone.
  template <int N>
  void Build(const RowToBuild (&rows)[N], double shift, bool squares, int32_t next) {
    if (!squares) {
      RowToBuild rest[N];
      int left = 0;
      for (int r = 0; r < N; ++r)
        if (!BuildExact(rows[r], shift, next)) rest[left++] = rows[r];
      if (left == 0) return;
      if constexpr (N == 2) {
        if (left == 1) {
          const RowToBuild one[1] = {rest[0]};
          BuildCompensated(one, shift, squares, next);
          return;
        }
      }
    }
    BuildCompensated(rows, shift, squares, next);
  }

 private:
  template <int N>
  void BuildCompensated(const RowToBuild (&rows)[N], double shift, bool squares, int32_t next) {
    bool plain = true;
    for (int r = 0; r < N && plain; ++r) plain = Plain(rows[r], shift);
    if (!plain)
      BuildAny(rows, shift, squares, next);
    else if (squares)
      BuildPlain<N, true>(rows, shift, next);
    else
      BuildPlain<N, false>(rows, shift, next);
  }

  // A plain row (see Plain) of a mean whose prefixes over the strip are
  // exact whatever the order of the additions: the row's sums at the base
  // have no error part, and a unit divides the shift, those sums and every
  // cell while the sums stay under 2^51 units. A DEM's floats mostly are such
  // rows (a float is a multiple of 2^-23 of its magnitude's power of two),
  // and their prefixes then take one vectorised pass instead of the
  // compensated chain, with the same bits. False, with nothing of the ring
  // nor the row's state changed that the compensated build does not write
  // again, for any other row.
  bool BuildExact(const RowToBuild& row, double shift, int32_t next) {
    double largest = 0;
    if (width < 1 || !PlainCells(row.z, row.ok, width, shift, row.spike, largest)) return false;
    const RowState st = *row.state;
    if (st.b1 != 0) return false;
    // (a margin for the rounding of the bound itself)
    const double bound = (std::fabs(st.a1) + width * (largest + std::fabs(shift))) * (1 + 0x1p-20);
    if (!(bound <= 0x1p1000)) return false;
    int e = 0;
    std::frexp(bound * 0x1p-51, &e);
    const double unit = std::ldexp(1.0, std::max(e, -1022));
    if (!MultipleOf(st.a1, unit, 1.0 / unit) || !MultipleOf(shift, unit, 1.0 / unit)) return false;
    const size_t o = Offset(row.row);
    s1[o] = st.a1, e1[o] = st.b1;
    if (!ExactPrefixes(row.z, width, shift, unit, &s1[o], &changes[o])) return false;
    if (next >= base && next < base + width) {
      const size_t j = o + static_cast<size_t>(next - base);
      *row.state = RowState{s1[j], st.b1, st.a2, st.b2};
    }
    const size_t r = static_cast<size_t>(row.row);
    hasSpikes[r] = 0, allValid[r] = 1, exact1[r] = 1, exact2[r] = 0;
    return true;
  }

  // Whether every cell of the row's strip counts and none is a spike: most
  // rows of a DEM, whose counts and neighbours need no test per cell.
  bool Plain(const RowToBuild& row, double shift) const {
    bool plain = true;
    for (int32_t i = 0; i < width; ++i)
      plain &= Counts(row.ok[i], row.z[i]) & !(std::fabs(row.z[i] - shift) > row.spike);
    return plain;
  }

  // BuildAny for rows whose cells are all Plain: the same sums and the
  // counts and neighbours that follow from every cell counting.
  template <int N, bool Squares>
  void BuildPlain(const RowToBuild (&rows)[N], double shift, int32_t next) {
    double *p1[N], *q1[N], *p2[N], *q2[N];
    double a1[N], b1[N], a2[N], b2[N];
    bool inexact1[N], inexact2[N];
    for (int r = 0; r < N; ++r) {
      const size_t o = Offset(rows[r].row);
      p1[r] = &s1[o], q1[r] = &e1[o];
      p2[r] = Squares ? &s2[o] : nullptr, q2[r] = Squares ? &e2[o] : nullptr;
      const RowState& st = *rows[r].state;
      a1[r] = st.a1, b1[r] = st.b1, a2[r] = st.a2, b2[r] = st.b2;
      p1[r][0] = a1[r], q1[r][0] = b1[r];
      if (Squares) p2[r][0] = a2[r], q2[r][0] = b2[r];
      inexact1[r] = b1[r] != 0, inexact2[r] = b2[r] != 0;
    }
    for (int32_t i = 0; i < width; ++i) {
      for (int r = 0; r < N; ++r) {
        const double d = rows[r].z[i] - shift;
        AddExactly(a1[r], b1[r], d);
        p1[r][i + 1] = a1[r], q1[r][i + 1] = b1[r];
        inexact1[r] |= b1[r] != 0;
        if (Squares) {
          AddExactly(a2[r], b2[r], d * d);
          p2[r][i + 1] = a2[r], q2[r][i + 1] = b2[r];
          inexact2[r] |= b2[r] != 0;
        }
      }
    }
    const int32_t end = base + width;
    for (int r = 0; r < N; ++r) {
      const size_t o = Offset(rows[r].row);
      // The sums at `next` are the prefix there: the sums before its cell.
      if (next >= base && next < end) {
        const size_t j = static_cast<size_t>(next - base);
        *rows[r].state = RowState{p1[r][j], q1[r][j], Squares ? p2[r][j] : a2[r], Squares ? q2[r][j] : b2[r]};
      }
      // Counts, valid neighbours and spikes follow from every cell counting
      // (see allValid), so they are not written out.
      int32_t* pc = &changes[o];
      const double* z = rows[r].z;
      int32_t changed = 0;
      pc[0] = pc[1] = 0;
      for (int32_t i = 1; i < width; ++i) pc[i + 1] = changed += z[i] != z[i - 1];
      hasSpikes[static_cast<size_t>(rows[r].row)] = 0;
      allValid[static_cast<size_t>(rows[r].row)] = 1;
      exact1[static_cast<size_t>(rows[r].row)] = !inexact1[r];
      exact2[static_cast<size_t>(rows[r].row)] = Squares && !inexact2[r];
    }
  }

  template <int N>
  void BuildAny(const RowToBuild (&rows)[N], double shift, bool squares, int32_t next) {
    double *p1[N], *q1[N], *p2[N], *q2[N];
    int32_t *pv[N], *pc[N], *nv[N], *lv[N], *ns[N];
    double a1[N], b1[N], a2[N], b2[N], lastValue[N];
    int32_t nvalid[N], nchange[N], last[N];
    bool inexact1[N], inexact2[N];
    for (int r = 0; r < N; ++r) {
      const size_t o = Offset(rows[r].row);
      p1[r] = &s1[o], q1[r] = &e1[o];
      p2[r] = squares ? &s2[o] : nullptr, q2[r] = squares ? &e2[o] : nullptr;
      pv[r] = &count[o], pc[r] = &changes[o], nv[r] = &nextValid[o], lv[r] = &prevValid[o], ns[r] = &nextSpike[o];
      const RowState& st = *rows[r].state;
      a1[r] = st.a1, b1[r] = st.b1, a2[r] = st.a2, b2[r] = st.b2;
      nvalid[r] = 0, nchange[r] = 0, last[r] = -1, lastValue[r] = 0;
      inexact1[r] = b1[r] != 0, inexact2[r] = b2[r] != 0;
      p1[r][0] = a1[r], q1[r][0] = b1[r], pv[r][0] = 0, pc[r][0] = 0;
      if (squares) p2[r][0] = a2[r], q2[r][0] = b2[r];
    }
    const int32_t end = base + width;
    for (int32_t k = base; k < end; ++k) {
      const int32_t i = k - base;
      for (int r = 0; r < N; ++r) {
        if (k == next) *rows[r].state = RowState{a1[r], b1[r], a2[r], b2[r]};
        const double z = rows[r].z[i];
        if (Counts(rows[r].ok[i], z)) {
          const double d = z - shift;
          if (!(std::fabs(d) > rows[r].spike)) {
            AddExactly(a1[r], b1[r], d);
            inexact1[r] |= b1[r] != 0;
            if (squares) AddExactly(a2[r], b2[r], d * d), inexact2[r] |= b2[r] != 0;
          }
          ++nvalid[r];
          if (last[r] >= 0 && z != lastValue[r]) ++nchange[r];
          last[r] = k;
          lastValue[r] = z;
        }
        lv[r][i] = last[r];
        p1[r][i + 1] = a1[r], q1[r][i + 1] = b1[r], pv[r][i + 1] = nvalid[r], pc[r][i + 1] = nchange[r];
        if (squares) p2[r][i + 1] = a2[r], q2[r][i + 1] = b2[r];
      }
    }
    for (int r = 0; r < N; ++r) {
      // Past the strip's end stands for "none in the strip": a window lies
      // inside its strip, so it never reads more than that.
      const double* z = rows[r].z;
      const uint8_t* ok = rows[r].ok;
      int32_t nextOne = end, nextSpiky = end;
      ns[r][width] = end;
      for (int32_t k = end - 1; k >= base; --k) {
        if (Counts(ok[k - base], z[k - base])) {
          nextOne = k;
          if (std::fabs(z[k - base] - shift) > rows[r].spike) nextSpiky = k;
        }
        nv[r][k - base] = nextOne;
        ns[r][k - base] = nextSpiky;
      }
      hasSpikes[static_cast<size_t>(rows[r].row)] = nextSpiky < end;
      allValid[static_cast<size_t>(rows[r].row)] = nvalid[r] == width;
      exact1[static_cast<size_t>(rows[r].row)] = !inexact1[r];
      exact2[static_cast<size_t>(rows[r].row)] = squares && !inexact2[r];
    }
  }
};

// The three passes of a spike distance over a whole row, each written so it
// vectorises (a row is read once for every strip that needs it).
[[gnu::target_clones("avx512f", "avx2", "default")]] int32_t CountingCells(const double* __restrict z,
                                                                           const uint8_t* __restrict ok, int32_t cols) {
  int32_t valid = 0;
  for (int32_t k = 0; k < cols; ++k) valid += Counts(ok[k], z[k]);
  return valid;
}

// The largest |z - shift| of the counting cells (0 when none counts). The
// distances are never negative nor NaN, and such doubles order as their bit
// patterns do, so the maximum is taken on those exactly.
[[gnu::target_clones("avx512f", "avx2", "default")]] double FarthestDistance(const double* __restrict z,
                                                                             const uint8_t* __restrict ok, int32_t cols,
                                                                             double shift) {
  uint64_t farthest = 0;
  for (int32_t k = 0; k < cols; ++k) {
    const uint64_t counts = -static_cast<uint64_t>(Counts(ok[k], z[k]));
    const uint64_t bits = std::bit_cast<uint64_t>(std::fabs(z[k] - shift)) & counts;
    farthest = bits > farthest ? bits : farthest;
  }
  return std::bit_cast<double>(farthest);
}

[[gnu::target_clones("avx512f", "avx2", "default")]] int32_t CellsNearer(const double* __restrict z,
                                                                         const uint8_t* __restrict ok, int32_t cols,
                                                                         double shift, double near) {
  int32_t nearer = 0;
  for (int32_t k = 0; k < cols; ++k) nearer += Counts(ok[k], z[k]) & (std::fabs(z[k] - shift) < near);
  return nearer;
}

// 2^24 times the median distance of the row's cells from the shift (the
// smallest positive double when that is 0): nearer cells go into the
// prefixes, where the rounding errors they leave stay far below what a
// 32-bit result can show. Only which cells lie beyond it matters: when fewer
// than half the cells lie nearer than 2^-24 of the farthest one, the median
// is at least that, so no cell is a spike, and the median is not looked for.
double SpikeDistance(const double* z, const uint8_t* ok, int32_t cols, double shift, std::vector<double>& distances) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const int32_t valid = CountingCells(z, ok, cols);
  if (valid == 0) return kInfinity;
  const double near = FarthestDistance(z, ok, cols, shift) / 16777216.0;
  if (near >= std::numeric_limits<double>::min() && near < kInfinity) {
    if (CellsNearer(z, ok, cols, shift, near) <= valid / 2) return kInfinity;
  }
  distances.clear();
  for (int32_t k = 0; k < cols; ++k)
    if (Counts(ok[k], z[k])) distances.push_back(std::fabs(z[k] - shift));
  const auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
  std::nth_element(distances.begin(), middle, distances.end());
  return std::max(*middle, std::numeric_limits<double>::min()) * 16777216.0;
}

// s[i] += (pb[i] - pa[i]) + (qb[i] - qa[i]) for i in [0, n): each cell's
// window sum from two prefixes, the rounded parts and their errors apart.
// Nearly all of a focal mean's arithmetic is here. Each cell's operations
// and their order are the same in every clone (no multiply, so nothing to
// fuse): the wider registers only do more cells at once, and every cell gets
// the same bits on any processor.
[[gnu::target_clones("avx512f", "avx2", "default")]] void AddDifferences(double* __restrict s,
                                                                         const double* __restrict pa,
                                                                         const double* __restrict pb,
                                                                         const double* __restrict qa,
                                                                         const double* __restrict qb, int32_t n) {
  for (int32_t i = 0; i < n; ++i) s[i] += (pb[i] - pa[i]) + (qb[i] - qa[i]);
}

// s[i] += pb[i] - pa[i]: AddDifferences where every error part is 0. Its
// (qb - qa) is then +0, and (pb - pa) + 0 is pb - pa (a prefix is never
// -0: it starts at +0 and -0 + -0 is the only sum that gives -0), so each
// cell gets the bits AddDifferences would give it.
[[gnu::target_clones("avx512f", "avx2", "default")]] void AddExactDifferences(double* __restrict s,
                                                                              const double* __restrict pa,
                                                                              const double* __restrict pb, int32_t n) {
  for (int32_t i = 0; i < n; ++i) s[i] += pb[i] - pa[i];
}

// The cell as the 32-bit output stores it: NoData where the statistic has no
// valid cell, counts a missing one, or is no float (squares of 1e200
// overflow; a mean of 1e300 is no float, nor one just past the largest float
// that would round to it).
inline void StoreFinished(bool valid, double value, double noData, double& v, uint8_t& ok) {
  StoreFloat32(valid & (std::abs(value) <= 3.4028234663852886e+38), value, noData, v, ok);
}

// The means of a strip row's cells from their sums (c + s1 / n, or the
// window's one value when it is flat), stored as the output holds them.
// (The quotients go first into v, in a loop of their own: computed beside
// the choice, the compiler would branch around the division.)
[[gnu::target_clones("avx512f", "avx2", "default")]] void FinishMeans(
    const double* __restrict s1, const int32_t* __restrict n, const int32_t* __restrict missing,
    const uint8_t* __restrict flat, const double* __restrict flatValue, int32_t fullCount, double c, bool countMissing,
    double noData, int32_t width, double* __restrict v, uint8_t* __restrict ok) {
  for (int32_t i = 0; i < width; ++i) v[i] = c + s1[i] / (n[i] + fullCount);
  for (int32_t i = 0; i < width; ++i) {
    const double one = flatValue[i], quotient = v[i];  // (both read: no branch)
    const double mean = flat[i] == 1 ? one : quotient;
    StoreFinished((n[i] + fullCount != 0) & !(countMissing & (missing[i] > 0)), mean, noData, v[i], ok[i]);
  }
}

// The population standard deviations likewise (0 where the window is flat).
[[gnu::target_clones("avx512f", "avx2", "default")]] void FinishDeviations(
    const double* __restrict s1, const double* __restrict s2, const int32_t* __restrict n,
    const int32_t* __restrict missing, const uint8_t* __restrict flat, int32_t fullCount, bool countMissing,
    double noData, int32_t width, double* __restrict v, uint8_t* __restrict ok) {
  for (int32_t i = 0; i < width; ++i) {
    const int32_t k = n[i] + fullCount;
    v[i] = std::sqrt(std::max(0.0, (s2[i] - s1[i] * s1[i] / k) / k));
  }
  for (int32_t i = 0; i < width; ++i) {
    const double root = v[i];
    const double sd = flat[i] == 1 ? 0.0 : root;
    StoreFinished((n[i] + fullCount != 0) & !(countMissing & (missing[i] > 0)), sd, noData, v[i], ok[i]);
  }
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
  // Once few cells are undecided: those cells (x - x0), in no order.
  std::vector<int32_t> pending;
  bool listed = false;

  // (The sums of squares only for a standard deviation.)
  void Reset(int32_t first, int32_t width, bool squares) {
    x0 = first;
    s1.assign(width, 0.0), flatValue.assign(width, 0.0);
    if (squares) s2.assign(width, 0.0);
    n.assign(width, 0), missing.assign(width, 0), flat.assign(width, 0);
    undecided = width;
    fullCount = 0;
    listed = false;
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
    for (size_t k = 0; k < runs_.size(); ++k)
      if (runs_[k].i1 - runs_[k].i0 > runs_[widest_].i1 - runs_[widest_].i0) widest_ = k;
  }

  const char* Kind() const override { return "Focal"; }
  bool ReadsWindowsOf(size_t index) const override { return index == 0 && Children()[0]->ComputesWindows(); }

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
    // An input read strip by strip: one strip's cells, and one whole row for
    // a row's spike distance.
    const int64_t window = ReadsWindowsOf(0) ? (static_cast<int64_t>(rows) * region + Grid().cols) * 9 : 0;
    return ring + accumulator + window + static_cast<int64_t>(rows) * perRow + static_cast<int64_t>(Grid().cols) * 8;
  }

  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    Run(ctx, r0, r1, &out, nullptr, nullptr);
  }
  bool ComputesPieces(const ConsumerCounts&) const override { return true; }
  void ComputePieces(EvalContext& ctx, int32_t r0, int32_t r1, const PieceSink& piece) const override {
    Run(ctx, r0, r1, nullptr, nullptr, &piece);
  }

  // The mean's difference from its own input, when nothing else reads the
  // mean: the input's cells of each output row are at hand in the strip, so
  // the difference is taken as each row is finished, without the mean's
  // tile nor a tile of the input's rows.
  bool ComputeDifferenceFrom(EvalContext& ctx, const NodePtr& minuend, double noData, int32_t r0, int32_t r1,
                             Tile& out) const override {
    if (!TakesDifferenceFrom(*minuend) || ctx.Consumers(this) != 1) return false;
    Run(ctx, r0, r1, &out, &noData, nullptr);
    return true;
  }
  void ComputeDifferencePieces(EvalContext& ctx, const NodePtr& minuend, double noData, int32_t r0, int32_t r1,
                               const PieceSink& piece) const override {
    if (!TakesDifferenceFrom(*minuend)) return Node::ComputeDifferencePieces(ctx, minuend, noData, r0, r1, piece);
    Run(ctx, r0, r1, nullptr, &noData, &piece);
  }
  bool TakesDifferenceFrom(const Node& minuend) const override {
    return statistic_ == FocalStatistic::Mean && minuend.SameCellsAs(*Children()[0]);
  }

 private:
  struct Scratch;

  // Rows [r0, r1) of the statistic, or of its input minus the statistic,
  // stored as a Float32 result of NoData *difference holds it, when
  // `difference` is given: into out, or a piece of a row at a time to
  // `piece` when that is given instead.
  void Run(EvalContext& ctx, int32_t r0, int32_t r1, Tile* out, const double* difference,
           const PieceSink* piece) const {
    const double c = Shift();
    const GridSpec& g = Grid();
    const int32_t cols = g.cols;
    const int32_t ia = std::max(0, r0 - Halo());
    const int32_t ib = std::min(g.rows, r1 + Halo());
    // An input that computes column windows is read column strip by column
    // strip: a worker then holds one column strip of the strip's rows and
    // halos, not whole rows, and the strips of a wide raster can stay high
    // (every strip builds its halo rows' prefixes again).
    const NodePtr& input = Children()[0];
    const bool windows = ReadsWindowsOf(0);
    const TilePtr in = windows ? nullptr : ctx.Rows(input, ia, ib);
    const bool wantStd = statistic_ == FocalStatistic::StandardDeviation;

    // The strip goes column strip by column strip, each row by row. The
    // prefixes of the input rows live in a ring of 2 * halo + 2 rows of one
    // column strip, built as the output rows reach them: the scratch is one
    // window's rows of one column strip whatever the height of the strip
    // and the width of the raster (a circle of 25 cells over 16384 columns
    // would hold 30 MB of prefixes per worker), and the rows a cell reads
    // stay in the core's cache. Each cell adds its runs in the same order,
    // and a column strip's prefixes go on from the row's sums at its base,
    // so the results do not depend on the column strips.
    Scratch& scratch = WorkerScratch();
    PrefixRows& prefix = scratch.prefix;
    std::vector<RowState>& states = scratch.states;
    std::vector<double>& spikes = scratch.spikes;
    std::vector<double>& distances = scratch.distances;
    Tile& window = scratch.window;
    RowAccumulator& acc = scratch.acc;
    const int32_t ring = RingRows(ib - ia);
    const int32_t strip = StripColumns(cols);
    prefix.Resize(ring, std::min(cols, RegionColumns(strip)), wantStd);
    states.assign(static_cast<size_t>(ib - ia), RowState{});
    spikes.resize(static_cast<size_t>(ib - ia));
    if (windows) {
      SharedSpikeDistances(ctx, ia, ib, c, spikes, distances);
    } else {
      for (int32_t r = ia; r < ib; ++r) {
        const size_t o = in->Index(0, r);
        spikes[static_cast<size_t>(r - ia)] = SpikeDistance(&in->values[o], &in->valid[o], cols, c, distances);
      }
    }

    if (out) out->Resize(r0, r1, cols);
    // (a piece goes to a row of its own, indexed from the column strip's
    // first column)
    if (piece) scratch.piece.resize(static_cast<size_t>(strip)), scratch.pieceValid.resize(static_cast<size_t>(strip));
    for (int32_t x0 = 0; x0 < cols; x0 += strip) {
      const int32_t x1 = std::min(cols, x0 + strip);
      const int32_t base = std::max(0, x0 - reach_);
      const int32_t end = std::min(cols, x1 + reach_);
      prefix.Start(base, end);
      // The strip's cells: its columns of the window, or of the whole rows.
      if (windows) input->ComputeWindow(ctx, ia, ib, base, end, window);
      const Tile& cells = windows ? window : *in;
      const int32_t first = windows ? 0 : base;
      const int32_t next = x1 < cols ? std::max(0, x1 - reach_) : -1;
      const auto toBuild = [&](int32_t r) {
        const size_t o = cells.Index(first, r);
        const size_t row = static_cast<size_t>(r - ia);
        return PrefixRows::RowToBuild{(r - ia) % ring, &cells.values[o], &cells.valid[o], spikes[row], &states[row]};
      };
      int32_t built = ia;
      for (int32_t y = r0; y < r1; ++y) {
        // Rows go in pairs, one row ahead of need when the ring has room
        // for it.
        for (const int32_t last = std::min(ib, y + Halo() + 1); built < last;) {
          if (built + 1 < ib && built + 1 - (y - Halo()) < ring) {
            const PrefixRows::RowToBuild pair[2] = {toBuild(built), toBuild(built + 1)};
            prefix.Build(pair, c, wantStd, next);
            built += 2;
          } else {
            const PrefixRows::RowToBuild one[1] = {toBuild(built)};
            prefix.Build(one, c, wantStd, next);
            built += 1;
          }
        }
        acc.Reset(x0, x1 - x0, wantStd);
        if (const int32_t yy = y + runs_[widest_].j; yy >= 0 && yy < g.rows)
          RuleOutFlatness(acc, prefix, (yy - ia) % ring, runs_[widest_], cols);
        for (const RowRun& run : runs_) {
          const int32_t yy = y + run.j;
          if (yy < 0 || yy >= g.rows) continue;
          AddRun(acc, prefix, (yy - ia) % ring, &cells.values[cells.Index(first, yy)], c, run, cols, wantStd,
                 !ignoreNoData_);
        }
        // Where this row's cells [x0, x1) go.
        double* v = piece ? scratch.piece.data() : &out->values[out->Index(x0, y)];
        uint8_t* ok = piece ? scratch.pieceValid.data() : &out->valid[out->Index(x0, y)];
        if (!difference) {
          FinishCells(acc, c, v, ok, wantStd);
        } else {
          // (the means go to a row of their own, indexed by column)
          scratch.mean.resize(static_cast<size_t>(cols)), scratch.meanValid.resize(static_cast<size_t>(cols));
          FinishCells(acc, c, &scratch.mean[static_cast<size_t>(x0)], &scratch.meanValid[static_cast<size_t>(x0)],
                      wantStd);
          const size_t at = cells.Index(first, y) + static_cast<size_t>(x0 - base);
          // (the cell-by-cell difference's own loop: the same bits)
          MinusToFloat(&cells.values[at], &cells.valid[at], &scratch.mean[static_cast<size_t>(x0)],
                       &scratch.meanValid[static_cast<size_t>(x0)], static_cast<size_t>(x1 - x0), *difference, v, ok);
        }
        if (piece) (*piece)(y, x0, x1, scratch.piece.data(), scratch.pieceValid.data());
      }
    }
    // (Each cell was stored as the 32-bit output holds it as it was
    // finished.)
  }

  // The spike distance of each input row [ia, ib) into `spikes`, for an
  // input read strip by strip: a row's distance needs the whole row, read
  // here one row at a time. The workers of an evaluation share the rows'
  // distances, so each row is read whole once, not once per strip that
  // needs it (two workers may both compute one; they find the same).
  void SharedSpikeDistances(EvalContext& ctx, int32_t ia, int32_t ib, double c, std::vector<double>& spikes,
                            std::vector<double>& distances) const {
    struct Known {
      std::mutex mu;
      std::vector<double> distance;  // NaN: not known yet
    };
    const auto known = ctx.Shared<Known>("focal spike distances " + std::to_string(reinterpret_cast<uintptr_t>(this)));
    thread_local Tile row;
    const NodePtr& input = Children()[0];
    const int32_t cols = Grid().cols;
    for (int32_t r = ia; r < ib; ++r) {
      double& spike = spikes[static_cast<size_t>(r - ia)];
      {
        std::lock_guard lock(known->mu);
        if (known->distance.empty())
          known->distance.assign(static_cast<size_t>(Grid().rows), std::numeric_limits<double>::quiet_NaN());
        spike = known->distance[static_cast<size_t>(r)];
      }
      if (!std::isnan(spike)) continue;
      input->ComputeWindow(ctx, r, r + 1, 0, cols, row);
      spike = SpikeDistance(row.values.data(), row.valid.data(), cols, c, distances);
      std::lock_guard lock(known->mu);
      known->distance[static_cast<size_t>(r)] = spike;
    }
  }

  // The statistic of the accumulator's cells from their sums, its first
  // cell at v and ok.
  void FinishCells(const RowAccumulator& acc, double c, double* v, uint8_t* ok, bool wantStd) const {
    const int32_t width = static_cast<int32_t>(acc.n.size());
    if (wantStd)
      FinishDeviations(acc.s1.data(), acc.s2.data(), acc.n.data(), acc.missing.data(), acc.flat.data(), acc.fullCount,
                       !ignoreNoData_, NoData(), width, v, ok);
    else
      FinishMeans(acc.s1.data(), acc.n.data(), acc.missing.data(), acc.flat.data(), acc.flatValue.data(), acc.fullCount,
                  c, !ignoreNoData_, NoData(), width, v, ok);
  }

  // Adds one run of one input row to every cell of the accumulator: first
  // the sums (straight loads in the interior, where no clipping is needed),
  // then the flatness of the cells whose window is still flat.
  // z holds the input row's cells from the strip's base on.
  static void AddRun(RowAccumulator& acc, const PrefixRows& p, int32_t row, const double* z, double c,
                     const RowRun& run, int32_t cols, bool wantStd, bool countMissing) {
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
    // (A row whose every cell counts misses none, whether missing cells
    // count or not.)
    if (wantStd) {
      if (countMissing && !full)
        AddSums<true, true>(acc, p, row, run, cols, xBegin, inBegin, inEnd, xEnd, false);
      else
        AddSums<true, false>(acc, p, row, run, cols, xBegin, inBegin, inEnd, xEnd, full);
      if (spikes) AddSpikes<true>(acc, p, o, z, c, run, cols, xBegin, xEnd);
    } else {
      if (countMissing && !full)
        AddSums<false, true>(acc, p, row, run, cols, xBegin, inBegin, inEnd, xEnd, false);
      else
        AddSums<false, false>(acc, p, row, run, cols, xBegin, inBegin, inEnd, xEnd, full);
      if (spikes) AddSpikes<false>(acc, p, o, z, c, run, cols, xBegin, xEnd);
    }
    // Once no window of the row can be flat, the later runs have nothing
    // to look at here.
    if (acc.undecided == 0) return;
    const int32_t B = p.base;
    const PrefixRows::Spans spans = p.SpansOf(row);
    double* fv = acc.flatValue.data();
    uint8_t* flat = acc.flat.data();
    int32_t decided = 0;
    // Whether cell x's window so far and this run's cells of it hold one
    // value; true when it has been decided that it does not.
    const auto decide = [&](int32_t x) __attribute__((always_inline)) {
      const int32_t i = x - x0;
      const uint8_t st = flat[i];
      int32_t f = 0, l = 0;
      if (!spans.ValidEnds(std::max(0, x + run.i0), std::min(cols - 1, x + run.i1), f, l)) return false;
      if (spans.Varies(f, l) || (st == 1 && fv[i] != z[f - B])) {
        flat[i] = 2;
        ++decided;
        return true;
      }
      if (st == 0) flat[i] = 1, fv[i] = z[f - B];
      return false;
    };
    if (acc.listed) {
      // Only the few cells still undecided are looked at; the list keeps
      // those this run leaves undecided.
      size_t kept = 0;
      for (const int32_t i : acc.pending) {
        const int32_t x = x0 + i;
        if (x < xBegin || x >= xEnd || !decide(x)) acc.pending[kept++] = i;
      }
      acc.pending.resize(kept);
    } else {
      for (int32_t x = xBegin; x < xEnd; ++x)
        if (flat[x - x0] != 2) decide(x);
    }
    acc.undecided -= decided;
    ListUndecided(acc);
  }

  // Marks not flat every cell whose widest run alone holds two values, before
  // the runs are added in their order: that settles nearly every cell of a
  // terrain in one light pass, and the runs then look only at the cells
  // left (a plateau's, or those whose window is NoData so far). Whether a
  // window holds one value does not depend on the order its cells are
  // seen; the value a flat window gives is still its first valid cell's in
  // the runs' order, as the runs find it.
  static void RuleOutFlatness(RowAccumulator& acc, const PrefixRows& p, int32_t row, const RowRun& run, int32_t cols) {
    const int32_t x0 = acc.x0, x1 = acc.x0 + static_cast<int32_t>(acc.n.size());
    const int32_t xBegin = std::max(x0, -run.i1), xEnd = std::min(x1, cols - run.i0);
    uint8_t* flat = acc.flat.data();
    int32_t decided = 0;
    const PrefixRows::Spans spans = p.SpansOf(row);
    const bool full = spans.full;
    const auto ruleOut = [&](int32_t x) {
      int32_t f = 0, l = 0;
      if (spans.ValidEnds(std::max(0, x + run.i0), std::min(cols - 1, x + run.i1), f, l) && spans.Varies(f, l))
        flat[x - x0] = 2, ++decided;
    };
    if (full) {
      // Every cell counts, and inside the raster's edges a cell's window
      // cells are [x + i0, x + i1]: one straight pass over the changes.
      const int32_t inBegin = std::min(std::max(xBegin, -run.i0), xEnd);
      const int32_t inEnd = std::max(inBegin, std::min(xEnd, cols - run.i1));
      for (int32_t x = xBegin; x < inBegin; ++x) ruleOut(x);
      const int32_t i0 = run.i0, i1 = run.i1;  // (not read again after each flag stored)
      for (int32_t x = inBegin; x < inEnd; ++x) {
        const uint8_t two = spans.Varies(x + i0, x + i1);
        flat[x - x0] = two ? 2 : 0;
        decided += two;
      }
      for (int32_t x = inEnd; x < xEnd; ++x) ruleOut(x);
    } else {
      for (int32_t x = xBegin; x < xEnd; ++x) ruleOut(x);
    }
    acc.undecided -= decided;
    ListUndecided(acc);
  }

  // Once at most half the cells are undecided, the runs look only at those.
  static void ListUndecided(RowAccumulator& acc) {
    const int32_t width = static_cast<int32_t>(acc.n.size());
    if (acc.listed || acc.undecided == 0 || acc.undecided * 2 > width) return;
    acc.pending.clear();
    for (int32_t i = 0; i < width; ++i)
      if (acc.flat[i] != 2) acc.pending.push_back(i);
    acc.listed = true;
  }

  // A run without valid cells adds exactly 0 to the sums (its prefix values
  // are equal), so the sums need no test per cell. The missing cells are
  // counted only when a NoData cell makes its windows NoData. In a row
  // without NoData (`full`) every whole window counts the run's width: that
  // is added once for all cells of the strip, and the cells without a whole
  // window take it back and count their own.
  template <bool Std, bool Missing>
  static void AddSums(RowAccumulator& acc, const PrefixRows& p, int32_t row, const RowRun& run, int32_t cols,
                      int32_t xBegin, int32_t inBegin, int32_t inEnd, int32_t xEnd, bool full) {
    const size_t o = p.Offset(row);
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
    // (an exact row's error parts are 0: those of a row built the fast way
    // are not even written)
    const bool exact = p.exact1[static_cast<size_t>(row)] != 0;
    auto clipped = [&](int32_t x) {
      const int32_t a = std::max(0, x + run.i0) - B, b = std::min(cols - 1, x + run.i1) + 1 - B;
      const int32_t cnt = full ? b - a : pv[b] - pv[a];
      const int32_t i = x - x0;
      if (Missing) miss[i] += (b - a) - cnt;
      n[i] += cnt;
      s1[i] += exact ? p1[b] - p1[a] : (p1[b] - p1[a]) + (q1[b] - q1[a]);
      if (Std) s2[i] += (p2[b] - p2[a]) + (q2[b] - q2[a]);
    };
    for (int32_t x = xBegin; x < inBegin; ++x) clipped(x);
    // Inside, cell x - x0 reads prefixes x + i0 - B and x + i1 + 1 - B, both
    // at or after the strip's base.
    const int32_t width = run.i1 - run.i0 + 1;
    const int32_t i0 = x0 + run.i0 - B, i1 = x0 + run.i1 + 1 - B;
    const int32_t first = inBegin - x0, last = inEnd - x0;
    if (full) {
      acc.fullCount += width;
      const int32_t cells = static_cast<int32_t>(acc.n.size());
      for (int32_t i = 0; i < first; ++i) n[i] -= width;
      for (int32_t i = last; i < cells; ++i) n[i] -= width;
    } else {
      for (int32_t i = first; i < last; ++i) {
        const int32_t cnt = pv[i + i1] - pv[i + i0];
        if (Missing) miss[i] += width - cnt;
        n[i] += cnt;
      }
    }
    if (first < last) {
      if (p.exact1[static_cast<size_t>(row)])
        AddExactDifferences(s1 + first, p1 + first + i0, p1 + first + i1, last - first);
      else
        AddDifferences(s1 + first, p1 + first + i0, p1 + first + i1, q1 + first + i0, q1 + first + i1, last - first);
      if constexpr (Std) {
        if (p.exact2[static_cast<size_t>(row)])
          AddExactDifferences(s2 + first, p2 + first + i0, p2 + first + i1, last - first);
        else
          AddDifferences(s2 + first, p2 + first + i0, p2 + first + i1, q2 + first + i0, q2 + first + i1, last - first);
      }
    }
    for (int32_t x = inEnd; x < xEnd; ++x) clipped(x);
  }

  // The spikes each window of the run holds, added one by one (z from the
  // strip's base on).
  template <bool Std>
  static void AddSpikes(RowAccumulator& acc, const PrefixRows& p, size_t o, const double* z, double c,
                        const RowRun& run, int32_t cols, int32_t xBegin, int32_t xEnd) {
    const int32_t B = p.base, x0 = acc.x0;
    const int32_t* ns = &p.nextSpike[o];
    double* s1 = acc.s1.data();
    double* s2 = acc.s2.data();
    for (int32_t x = xBegin; x < xEnd; ++x) {
      const int32_t a = std::max(0, x + run.i0), b = std::min(cols - 1, x + run.i1);
      for (int32_t k = ns[a - B]; k <= b; k = ns[k + 1 - B]) {
        const double d = z[k - B] - c;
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

  // Input rows whose prefixes one output row needs at once, and one built
  // ahead of them.
  int32_t RingRows(int32_t inputRows) const { return std::min(inputRows, 2 * Halo() + 2); }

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

  struct Scratch {
    PrefixRows prefix;
    std::vector<RowState> states;
    std::vector<double> spikes, distances;
    Tile window;
    RowAccumulator acc;
    std::vector<double> mean;  // a row of means whose difference is taken
    std::vector<uint8_t> meanValid;
    std::vector<double> piece;  // the piece of a row handed on
    std::vector<uint8_t> pieceValid;
  };
  // This worker's scratch, found once per strip: a thread-local of a shared
  // library costs a call each time its address is taken, and the compiler
  // would rather take it again than keep it in a register.
  [[gnu::noinline]] static Scratch& WorkerScratch() {
    thread_local Scratch scratch;
    return scratch;
  }
  FocalStatistic statistic_;
  std::vector<RowRun> runs_;
  bool ignoreNoData_;
  int32_t stripColumns_;  // 0: chosen for the cache
  int32_t reach_ = 0;     // the farthest column of a run from its cell
  size_t widest_ = 0;     // the run with the most cells
  mutable std::once_flag shiftOnce_;
  mutable double shift_ = 0.0;
};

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
