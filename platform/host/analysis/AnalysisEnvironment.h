#pragma once
// The analysis environment every raster operator carries: output cell size,
// extent and snap raster, mask and output spatial reference, and the rules
// that turn them and an operation's inputs into the output grid.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/Error.h"
#include "platform/host/Variant.h"
#include "platform/host/data/SpatialReference.h"
#include "platform/host/engine/Node.h"

namespace host {

class Raster;

// The option codes of SetCellSize and SetExtent: each names where the
// output's cell size or extent comes from.
namespace env_option {
inline constexpr int32_t MinimumOf = 0;  // cell size: the smallest of the inputs'; extent: their intersection
inline constexpr int32_t MaximumOf = 1;  // cell size: the largest of the inputs'; extent: their union
inline constexpr int32_t AsGiven = 3;    // the number, envelope or geodataset passed with the option
}  // namespace env_option

class AnalysisEnvironment {
 public:
  virtual ~AnalysisEnvironment() = default;

  // MinimumOf, MaximumOf (default), AsGiven: the number (square cells; <= 0
  // means not set) or geodataset (its cell width and height).
  void SetCellSize(int32_t option, const Variant& value);
  void GetCellSize(int32_t& option, Variant& value) const;
  // MinimumOf: the intersection of the inputs (default), MaximumOf: their
  // union, AsGiven: the envelope or geodataset's extent; snapRaster a raster
  // geodataset or Empty.
  void SetExtent(int32_t option, const Variant& envelopeOrGeodataset, const Variant& snapRaster = Variant());
  void GetExtent(int32_t& option, Variant& envelopeOrGeodataset, Variant& snapRaster) const;
  // A raster: cells where it is NoData become NoData. A polygon feature
  // class: cells whose centre lies in no polygon become NoData (a point or
  // line class is error 5). Null clears it. A mask in another spatial
  // reference is projected onto the output grid.
  void SetMask(const std::shared_ptr<Object>& geodataset);
  std::shared_ptr<Object> Mask() const { return mask_; }
  std::shared_ptr<SpatialReference> OutSpatialReference() const { return outSR_; }
  void SetOutSpatialReference(std::shared_ptr<SpatialReference> sr) { outSR_ = std::move(sr); }
  void Reset();

 protected:
  // The output grid of an operation on these inputs (constants take no
  // part). An input in another spatial reference than the output's takes
  // part with the cell size and extent it has once projected. Errors: 20040
  // when the inputs do not overlap or there is no input with a grid, 20020
  // when an input cannot be projected (a missing or local reference against
  // a defined one).
  engine::GridSpec OutputGrid(const std::vector<engine::NodePtr>& inputs) const;
  // A node brought onto the grid by nearest neighbour, projected straight
  // onto it when it lies in another spatial reference (constants unchanged).
  static engine::NodePtr Align(const engine::NodePtr& node, const engine::GridSpec& grid);
  // The mask applied to a result on `grid`.
  engine::NodePtr ApplyMask(engine::NodePtr node) const;
  // The temporary result of a node, with the mask applied.
  std::shared_ptr<Raster> Result(engine::NodePtr node) const;
  // The node of an accepted input (error 430 otherwise, 91 for null).
  static engine::NodePtr NodeOf(const std::shared_ptr<Object>& input);
  // Whether a cell size or an extent was set (else a single grid is kept).
  bool HasCellSize() const;
  bool HasExtent() const { return extentOption_ == env_option::AsGiven; }
  // The grid the environment alone defines (cell size and extent given), or
  // an empty grid.
  engine::GridSpec OwnGrid() const;

  virtual std::string EnvironmentClass() const { return "AnalysisEnvironment"; }

 private:
  int32_t cellOption_ = env_option::MaximumOf;
  Variant cellValue_ = Variant(0.0);
  int32_t extentOption_ = env_option::MinimumOf;
  Variant extentValue_;
  Variant snap_;
  std::shared_ptr<Object> mask_;
  std::shared_ptr<SpatialReference> outSR_;
};

}  // namespace host
