#pragma once
// Features burnt onto row strips of a grid: parsed and checked once, selected
// per strip through an STR-tree, burnt through GDAL's rasteriser.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/engine/Node.h"
#include "platform/host/engine/StrTree.h"

namespace host::engine {

// One feature: its geometry as WKB in the grid's spatial reference, its
// object ID and its value (null: the cells it covers are NoData).
struct BurnFeature {
  int64_t oid = 0;
  std::string wkb;
  double value = 0.0;
  bool null = false;
};

class FeatureBurner {
 public:
  // Features in ascending object ID order (stable); empty geometries are
  // dropped. Error 5 for a geometry OGR cannot read.
  explicit FeatureBurner(std::vector<BurnFeature> features);

  // Rows [r0, r1) of grid, row-major: `values` the value of the feature on
  // top, `cover` 0 uncovered, 1 covered by a valid value, 2 by a null one. A
  // polygon covers the cells whose centre it contains (holes excluded); a
  // line every cell it passes through; a point the cell containing it.
  // Where features overlap the highest object ID wins.
  //
  // `stopped` (may be empty) is asked between features: true ends the burn
  // with EvaluationStopped. On the thread that watches the progress the
  // burn reports it (Progress.h) as GDAL's rasteriser goes through the
  // features; what that callback throws comes out here.
  void Burn(const GridSpec& grid, int32_t r0, int32_t r1, CellVector<double>& values, std::vector<double>& cover,
            const std::function<bool()>& stopped = {}) const;
  // Rows [r0, r1) of grid, row-major: 1 where a feature covers the cell
  // (valid or null value alike), 0 elsewhere. One byte band: a mask needs
  // no values.
  void Cover(const GridSpec& grid, int32_t r0, int32_t r1, uint8_t* cover,
             const std::function<bool()>& stopped = {}) const;

  size_t Count() const { return features_.size(); }

 private:
  struct Prepared {
    BurnFeature feature;
    StrTree::Box box;
    bool linear = false;  // lines burn every cell they touch
  };
  static std::vector<Prepared> Prepare(std::vector<BurnFeature> features);
  static std::vector<StrTree::Box> BoxesOf(const std::vector<Prepared>& features);
  // The features meeting rows [r0, r1) burnt into a MEM dataset of
  // `bandCount` bands (the value and the coverage code, or the coverage
  // alone); null when none meets them.
  void* Rasterised(const GridSpec& grid, int32_t r0, int32_t r1, int bandCount, int gdalType,
                   const std::function<bool()>& stopped) const;

  std::vector<Prepared> features_;
  StrTree tree_;
};

}  // namespace host::engine
