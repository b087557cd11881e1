#include "tools/raster_tools/ShannonSlide.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace quarnel {
namespace {

// Columns whose changing rows are marked at once: their marks stay in the
// first-level cache while the columns are slid.
constexpr int32_t kMarkedColumns = 32;

// Sets bit k % 64 of word k / 64 of each of `columns` columns from x
// (marks[word * kMarkedColumns + column]) where row k's leaving and entering
// cell differ; both lie in the raster for every such column. A row at a
// time over whole vectors of columns, rather than a column at a time over
// the rows, whose cells lie far apart.
[[gnu::target_clones("avx512f", "avx2", "default")]] void MarkChangedRuns(const ShannonRun* runs, size_t count,
                                                                          int32_t x, int32_t columns,
                                                                          uint64_t* __restrict marks) {
  std::fill(marks, marks + (count + 63) / 64 * kMarkedColumns, 0);
  for (size_t k = 0; k < count; ++k) {
    const int32_t* __restrict leaving = runs[k].row + (x + runs[k].leave);
    const int32_t* __restrict entering = runs[k].row + (x + runs[k].enter);
    const uint64_t bit = uint64_t{1} << (k % 64);
    uint64_t* __restrict word = marks + k / 64 * kMarkedColumns;
    for (int32_t j = 0; j < columns; ++j) word[j] |= leaving[j] != entering[j] ? bit : 0;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// What MarkChangedPairs keeps of a run whose two cells are valid and unlike:
// the leaving class in the low 4 bits and the offset of the exchange's
// counts change (ExchangeDelta) in bits 6 and up of the low half, the
// entering class in the high half. A run with a NoData cell keeps this.
constexpr uint64_t kPairWithNoData = ~uint64_t{0};

// MarkChangedRuns for class numbers below 16, which also keeps each marked
// run's pair (pairs[run * kMarkedColumns + column]), so that a column reads
// one number per changing run.
[[gnu::target_clones("avx512f", "avx2", "default")]] void MarkChangedPairs(const ShannonRun* runs, size_t count,
                                                                           int32_t x, int32_t columns,
                                                                           uint64_t* __restrict marks,
                                                                           uint64_t* __restrict pairs) {
  std::fill(marks, marks + (count + 63) / 64 * kMarkedColumns, 0);
  for (size_t k = 0; k < count; ++k) {
    const int32_t* __restrict leaving = runs[k].row + (x + runs[k].leave);
    const int32_t* __restrict entering = runs[k].row + (x + runs[k].enter);
    const uint64_t bit = uint64_t{1} << (k % 64);
    uint64_t* __restrict word = marks + k / 64 * kMarkedColumns;
    uint64_t* __restrict pair = pairs + k * kMarkedColumns;
    for (int32_t j = 0; j < columns; ++j) {
      const int32_t gone = leaving[j], come = entering[j];
      word[j] |= gone != come ? bit : 0;
      const uint32_t low = static_cast<uint32_t>(gone) | static_cast<uint32_t>(gone * 16 + come) << 6;
      pair[j] = (gone | come) < 0 ? kPairWithNoData : uint64_t{static_cast<uint32_t>(come)} << 32 | low;
    }
  }
}
#endif

// Counts kept in memory, one per class number.
struct CountsInMemory {
  int32_t* counts;
  int64_t Add(int32_t c) { return counts[c]++; }
  int64_t Remove(int32_t c) { return --counts[c]; }
  // A cell of class `gone` leaves and one of class `come` enters, both
  // valid and unlike.
  template <class Sums>
  void Exchange(int32_t gone, int32_t come, Sums& sums) {
    sums.Removed(Remove(gone));
    sums.Added(Add(come));
  }
  template <class Sums>
  double Index(Sums& sums) const {
    return sums.Index();
  }
};

template <bool kWithinTables, class Counts>
inline void SlideMarked(const std::vector<ShannonRun>& runs, int32_t x, int32_t x1, Counts& counts,
                        ShannonSums<kWithinTables>& carried, uint64_t* marks, double* out) {
  // A copy in locals: stores to `out` could otherwise be the sums, which
  // then go through memory at every step.
  ShannonSums<kWithinTables> sums = carried;
  const size_t words = (runs.size() + 63) / 64;
  const ShannonRun* run0 = runs.data();
  while (x <= x1) {
    const int32_t columns = std::min(kMarkedColumns, x1 - x + 1);
    MarkChangedRuns(run0, runs.size(), x, columns, marks);
    for (int32_t j = 0; j < columns; ++j, ++x) {
      for (size_t word = 0; word < words; ++word)
        for (uint64_t bits = marks[word * kMarkedColumns + static_cast<size_t>(j)]; bits != 0; bits &= bits - 1) {
          const ShannonRun& run = run0[word * 64 + static_cast<size_t>(std::countr_zero(bits))];
          const int32_t leaving = run.row[x + run.leave], entering = run.row[x + run.enter];
          if ((leaving | entering) >= 0) {
            counts.Exchange(leaving, entering, sums);
          } else {
            if (leaving >= 0) sums.Removed(counts.Remove(leaving));
            if (entering >= 0) sums.Added(counts.Add(entering));
          }
        }
      out[x] = counts.Index(sums);
    }
  }
  carried = sums;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Per pair of class numbers (gone * 16 + come): +1 in lane come, -1 in lane
// gone.
struct alignas(64) ExchangeDelta {
  int32_t lane[16];
};
constexpr auto kExchangeDeltas = [] {
  std::array<ExchangeDelta, 256> deltas{};
  for (int gone = 0; gone < 16; ++gone)
    for (int come = 0; come < 16; ++come) {
      deltas[static_cast<size_t>(gone * 16 + come)].lane[gone] -= 1;
      deltas[static_cast<size_t>(gone * 16 + come)].lane[come] += 1;
    }
  return deltas;
}();

// Up to 16 counts held in one vector register. Counts in memory make each
// change of a class wait for the store of its last change; in a register an
// exchange of two classes (SlideMarkedInRegister) is one add, both counts
// are read back at once off that chain, and the distinct classes are
// counted once per column instead of at every change.
struct CountsInRegister {
  __m512i v;
  // Counts `first` and `second`, the first in the low half. (Read through
  // the vector type: GCC 12's cast to the low lanes warns.)
  [[gnu::target("avx512f")]] uint64_t Lanes(int32_t first, int32_t second) const {
    const uint64_t both = static_cast<uint32_t>(first) | uint64_t{static_cast<uint32_t>(second)} << 32;
    const __m512i at = _mm512_zextsi128_si512(_mm_cvtsi64_si128(static_cast<int64_t>(both)));
    return static_cast<uint64_t>(reinterpret_cast<__v8di>(_mm512_maskz_permutexvar_epi32(0x3, at, v))[0]);
  }
  [[gnu::target("avx512f")]] int64_t Add(int32_t c) {
    const auto n = static_cast<int64_t>(static_cast<uint32_t>(Lanes(c, c)));
    v = _mm512_mask_add_epi32(v, static_cast<__mmask16>(1u << c), v, _mm512_set1_epi32(1));
    return n;
  }
  [[gnu::target("avx512f")]] int64_t Remove(int32_t c) {
    const auto n = static_cast<int64_t>(static_cast<uint32_t>(Lanes(c, c))) - 1;
    v = _mm512_mask_sub_epi32(v, static_cast<__mmask16>(1u << c), v, _mm512_set1_epi32(1));
    return n;
  }
  template <class Sums>
  [[gnu::target("avx512f")]] double Index(Sums& sums) const {
    sums.distinct = std::popcount(static_cast<uint32_t>(_mm512_test_epi32_mask(v, v)));
    return sums.Index();
  }
};

template <bool kWithinTables>
[[gnu::target("avx512f"), gnu::flatten]] void SlideMarkedInRegister(const std::vector<ShannonRun>& runs, int32_t x,
                                                                    int32_t x1, int32_t* counts,
                                                                    ShannonSums<kWithinTables>& carried,
                                                                    ShannonSlideScratch& scratch, double* out) {
  CountsInRegister held{_mm512_loadu_si512(counts)};
  ShannonSums<kWithinTables> sums = carried;  // in locals, as in SlideMarked
  const size_t words = (runs.size() + 63) / 64;
  const ShannonRun* run0 = runs.data();
  scratch.pairs.resize(runs.size() * kMarkedColumns);
  uint64_t* marks = scratch.marks.data();
  const char* deltas = reinterpret_cast<const char*>(kExchangeDeltas.data());
  while (x <= x1) {
    const int32_t columns = std::min(kMarkedColumns, x1 - x + 1);
    MarkChangedPairs(run0, runs.size(), x, columns, marks, scratch.pairs.data());
    for (int32_t j = 0; j < columns; ++j, ++x) {
      for (size_t word = 0; word < words; ++word) {
        const uint64_t* pairs = scratch.pairs.data() + word * 64 * kMarkedColumns + j;
        for (uint64_t bits = marks[word * kMarkedColumns + static_cast<size_t>(j)]; bits != 0; bits &= bits - 1) {
          const auto bit = static_cast<uint32_t>(std::countr_zero(bits));
          const uint64_t pair = pairs[bit * uint32_t{kMarkedColumns}];
          if (pair != kPairWithNoData) {
            const __m512i at = _mm512_zextsi128_si512(_mm_cvtsi64_si128(static_cast<int64_t>(pair)));
            const auto both =
                static_cast<uint64_t>(reinterpret_cast<__v8di>(_mm512_maskz_permutexvar_epi32(0x3, at, held.v))[0]);
            held.v = _mm512_add_epi32(held.v, _mm512_load_si512(deltas + (static_cast<uint32_t>(pair) & ~63u)));
            // The classes differ: the count of the entering one is the same
            // before and after the leaving one falls.
            sums.Shrank(static_cast<int64_t>(static_cast<uint32_t>(both)) - 1);
            sums.Grew(static_cast<int64_t>(both >> 32));
          } else {
            const ShannonRun& run = run0[word * 64 + bit];
            const int32_t leaving = run.row[x + run.leave], entering = run.row[x + run.enter];
            if (leaving >= 0) sums.Removed(held.Remove(leaving));
            if (entering >= 0) sums.Added(held.Add(entering));
          }
        }
      }
      out[x] = held.Index(sums);
    }
  }
  carried = sums;
  _mm512_storeu_si512(counts, held.v);
}

bool RegisterCountsServe(size_t classes) {
  static const bool avx512 = __builtin_cpu_supports("avx512f");
  return avx512 && classes <= 16;
}
#endif

}  // namespace

template <bool kWithinTables>
void SlideInnerColumns(const std::vector<ShannonRun>& runs, int32_t x0, int32_t x1, int32_t* counts, size_t classes,
                       ShannonSums<kWithinTables>& sums, ShannonSlideScratch& scratch, double* out) {
  scratch.marks.resize((runs.size() + 63) / 64 * kMarkedColumns);
#if defined(__x86_64__) && defined(__GNUC__)
  if (RegisterCountsServe(classes)) {
    SlideMarkedInRegister(runs, x0, x1, counts, sums, scratch, out);
    return;
  }
#else
  (void)classes;
#endif
  CountsInMemory inMemory{counts};
  SlideMarked(runs, x0, x1, inMemory, sums, scratch.marks.data(), out);
}

template void SlideInnerColumns<true>(const std::vector<ShannonRun>&, int32_t, int32_t, int32_t*, size_t,
                                      ShannonSums<true>&, ShannonSlideScratch&, double*);
template void SlideInnerColumns<false>(const std::vector<ShannonRun>&, int32_t, int32_t, int32_t*, size_t,
                                       ShannonSums<false>&, ShannonSlideScratch&, double*);

}  // namespace quarnel
