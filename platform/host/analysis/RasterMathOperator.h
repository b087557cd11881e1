#pragma once
// Cell-by-cell arithmetic and comparisons on the operator's output grid.
// Inputs: raster datasets, bands, rasters, engine results or constants.

#include "platform/host/analysis/AnalysisEnvironment.h"
#include "platform/host/engine/Cellwise.h"

namespace host {

class RasterMathOperator : public Object, public AnalysisEnvironment {
 public:
  std::string ClassName() const override { return "RasterMathOperator"; }

  // Integer when both inputs are integer, else Float32.
  std::shared_ptr<Raster> Plus(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);
  std::shared_ptr<Raster> Minus(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);
  std::shared_ptr<Raster> Times(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);
  // Always Float32; a zero divisor gives NoData.
  std::shared_ptr<Raster> Divide(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);
  std::shared_ptr<Raster> Float(const std::shared_ptr<Object>& a);
  // Truncation toward zero; values outside int32 give NoData.
  std::shared_ptr<Raster> Int(const std::shared_ptr<Object>& a);

  // Int32 1 or 0; NoData where either input is NoData.
  std::shared_ptr<Raster> EqualTo(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);
  std::shared_ptr<Raster> NotEqual(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);
  std::shared_ptr<Raster> GreaterThan(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);
  std::shared_ptr<Raster> GreaterThanEqual(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);
  std::shared_ptr<Raster> LessThan(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);
  std::shared_ptr<Raster> LessThanEqual(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b);

  // The node-level form map algebra shares: both operands brought onto the
  // output grid of the pair.
  engine::NodePtr BinaryNode(engine::BinaryOp op, const engine::NodePtr& a, const engine::NodePtr& b) const;

 protected:
  std::string EnvironmentClass() const override { return ClassName(); }

 private:
  std::shared_ptr<Raster> Binary(engine::BinaryOp op, const std::shared_ptr<Object>& a,
                                 const std::shared_ptr<Object>& b);
  std::shared_ptr<Raster> Unary(engine::UnaryOp op, const std::shared_ptr<Object>& a);
};

}  // namespace host
