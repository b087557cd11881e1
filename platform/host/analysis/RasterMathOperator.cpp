/*
 * Builds engine expression nodes for cellwise arithmetic and comparisons and wraps them as
 * rasters. The public operations only pick an operator code and pass on to Binary or Unary. These
 * turn the host objects into nodes with NodeOf, bring the operands onto a common output grid, and
 * give the new node to Result. BinaryNode stops one step earlier and returns the bare node, so
 * expressions can be chained without a raster in between.
 */
#include "platform/host/analysis/RasterMathOperator.h"

#include "platform/host/data/raster/Raster.h"

namespace host {

engine::NodePtr RasterMathOperator::BinaryNode(engine::BinaryOp op, const engine::NodePtr& a,
                                               const engine::NodePtr& b) const {
  // Two constants have no grid to derive an output from, so they are combined without OutputGrid
  // and Align. With one constant and one raster, as in raster + 5, both operands still take the
  // path below.
  if (a->IsScalar() && b->IsScalar()) return engine::MakeBinary(op, a, b);
  const engine::GridSpec grid = OutputGrid({a, b});
  // The grid is worked out from both operands before either is aligned, so cell (c, r) means the
  // same place in each.
  return engine::MakeBinary(op, Align(a, grid), Align(b, grid));
}

std::shared_ptr<Raster> RasterMathOperator::Binary(engine::BinaryOp op, const std::shared_ptr<Object>& a,
                                                   const std::shared_ptr<Object>& b) {
  return Result(BinaryNode(op, NodeOf(a), NodeOf(b)));
}

std::shared_ptr<Raster> RasterMathOperator::Unary(engine::UnaryOp op, const std::shared_ptr<Object>& a) {
  const engine::NodePtr n = NodeOf(a);
  // A lone constant skips the alignment for the same reason as a pair of constants in BinaryNode.
  if (n->IsScalar()) return Result(engine::MakeUnary(op, n));
  return Result(engine::MakeUnary(op, Align(n, OutputGrid({n}))));
}

using engine::BinaryOp;
using ObjectPtr = std::shared_ptr<Object>;

std::shared_ptr<Raster> RasterMathOperator::Plus(const ObjectPtr& a, const ObjectPtr& b) {
  return Binary(BinaryOp::Plus, a, b);
}
std::shared_ptr<Raster> RasterMathOperator::Minus(const ObjectPtr& a, const ObjectPtr& b) {
  return Binary(BinaryOp::Minus, a, b);
}
std::shared_ptr<Raster> RasterMathOperator::Times(const ObjectPtr& a, const ObjectPtr& b) {
  return Binary(BinaryOp::Times, a, b);
}
std::shared_ptr<Raster> RasterMathOperator::Divide(const ObjectPtr& a, const ObjectPtr& b) {
  return Binary(BinaryOp::Divide, a, b);
}
std::shared_ptr<Raster> RasterMathOperator::Float(const ObjectPtr& a) { return Unary(engine::UnaryOp::Float, a); }
std::shared_ptr<Raster> RasterMathOperator::Int(const ObjectPtr& a) { return Unary(engine::UnaryOp::Int, a); }
std::shared_ptr<Raster> RasterMathOperator::EqualTo(const ObjectPtr& a, const ObjectPtr& b) {
  return Binary(BinaryOp::EqualTo, a, b);
}
std::shared_ptr<Raster> RasterMathOperator::NotEqual(const ObjectPtr& a, const ObjectPtr& b) {
  return Binary(BinaryOp::NotEqual, a, b);
}
std::shared_ptr<Raster> RasterMathOperator::GreaterThan(const ObjectPtr& a, const ObjectPtr& b) {
  return Binary(BinaryOp::GreaterThan, a, b);
}
std::shared_ptr<Raster> RasterMathOperator::GreaterThanEqual(const ObjectPtr& a, const ObjectPtr& b) {
  return Binary(BinaryOp::GreaterThanEqual, a, b);
}
std::shared_ptr<Raster> RasterMathOperator::LessThan(const ObjectPtr& a, const ObjectPtr& b) {
  return Binary(BinaryOp::LessThan, a, b);
}
std::shared_ptr<Raster> RasterMathOperator::LessThanEqual(const ObjectPtr& a, const ObjectPtr& b) {
  return Binary(BinaryOp::LessThanEqual, a, b);
}

}  // namespace host
