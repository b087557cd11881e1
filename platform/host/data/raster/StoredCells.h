#pragma once
// A band's cells as a save stores them: converted to the pixel type and
// checked on the engine's workers, band by band, then summed in row order on
// the saving thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/data/raster/RasterSaving.h"
#include "platform/host/engine/Node.h"

namespace host {

// The count of each value of an integer band, while there are at most 65536
// of them: values near the first one are counted in a table by value (a
// class raster's cells cost an increment each, not a search in a map).
class ValueCounts {
 public:
  void Add(int64_t value, int64_t count = 1) {
    if (tooMany_) return;
    if (near_.empty()) near_.assign(2 * kNear, 0), base_ = value;
    const int64_t i = value - base_ + kNear;
    bool first;
    if (i >= 0 && i < 2 * kNear) {
      int64_t& c = near_[static_cast<size_t>(i)];
      first = c == 0;
      if (first) touched_.push_back(static_cast<int32_t>(i));
      c += count;
    } else {
      int64_t& c = far_[value];
      first = c == 0;
      c += count;
    }
    if (first && touched_.size() + far_.size() > kMostKinds) GiveUp();
  }
  // More values than are counted one by one.
  bool TooMany() const { return tooMany_; }
  void GiveUp() { Clear(), tooMany_ = true; }
  // Hands each value counted and its count to `f` and starts again from no
  // count (the table stays, for the next rows).
  template <class F>
  void Drain(F&& f) {
    for (const int32_t i : touched_) f(base_ + i - kNear, near_[static_cast<size_t>(i)]);
    for (const auto& [v, c] : far_) f(v, c);
    Clear();
    tooMany_ = false;
  }

 private:
  static constexpr int64_t kNear = 65536;
  static constexpr size_t kMostKinds = 65536;
  void Clear() {
    for (const int32_t i : touched_) near_[static_cast<size_t>(i)] = 0;
    touched_.clear();
    far_.clear();
  }
  std::vector<int64_t> near_;
  int64_t base_ = 0;
  std::vector<int32_t> touched_;
  std::map<int64_t, int64_t> far_;
  bool tooMany_ = false;
};

// How a band's cells are stored: the pixel type, the NoData value its
// invalid cells get, and the format (whose name a refusal gives; JPEG and
// JPEG 2000 refuse a valid cell equal to NoData).
struct CellStore {
  int32_t type = 0;
  double noData = 0;
  std::string key;
};

// A value as the pixel type holds it (rounded to a float or an integer).
double StoredValue(int32_t type, double v);
// Error 20012: the format cannot store the type's cells (or a cell).
[[noreturn]] void CannotStore(const std::string& key, int32_t type);

// Rows [r0, r1) of a band as stored: every cell in the pixel type, NoData in
// the invalid ones (so a cell is valid when it is neither NoData nor NaN),
// and what of their statistics does not depend on the order of the cells.
struct StoredRows {
  int32_t r0 = 0;
  int32_t r1 = 0;
  engine::CellVector<unsigned char> cells;
  int64_t count = 0;
  double first = 0, minimum = 0, maximum = 0;
  // A valid cell was stored as another value or as NoData.
  bool changed = false;
  // The count of each value (an integer type), unless there were too many.
  std::vector<std::pair<int64_t, int64_t>> values;
  bool tooManyValues = false;
};

// Converts a band's rows (on the thread that computed them). A valid cell
// the type cannot hold is error 20012.
StoredRows StoreRows(const engine::Tile& rows, const CellStore& store);

// The statistics of the stored cells: the sums in row order (double
// accumulation, shifted by the first value), as ComputeBandStatistics finds
// them in the saved band, and the count of each value of an integer band.
struct SaveAccumulator {
  int64_t count = 0;
  double minimum = 0, maximum = 0, shift = 0, s1 = 0, s2 = 0;
  bool changed = false;
  bool tooMany = false;
  // The count of each value of an integer band, once Settle() has run.
  std::map<int64_t, int64_t> distinct;

  // The next rows in row order.
  void Add(const StoredRows& rows, const CellStore& store);
  // A single valid value (the next in row order).
  void Add(double v, bool integer);
  // Moves the counts into `distinct`.
  void Settle();
  double Mean() const { return minimum == maximum ? minimum : shift + s1 / count; }
  double Std() const;

 private:
  ValueCounts counts_;
};

// Hands the band's rows as stored to `inOrder`, in row order. An engine
// result's rows are evaluated and stored by all workers; anything else is
// read and stored in steps of rows.
void ForEachStoredRows(const BandSource& source, const CellStore& store,
                       const std::function<void(StoredRows& rows)>& inOrder);

}  // namespace host
