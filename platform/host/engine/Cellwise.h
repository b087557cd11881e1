#pragma once
// Constants and cell-by-cell operations on operands of one grid.

#include "platform/host/engine/Node.h"

namespace host::engine {

// A constant: no tiles and no memory; valid everywhere. integer: Int32 (the
// value truncated toward zero; error 6 outside int32), else Float32. grid may
// be empty (a constant with no extent of its own).
NodePtr MakeScalar(double value, bool integer, GridSpec grid = {});

enum class BinaryOp {
  Plus,
  Minus,
  Times,
  Divide,  // always Float32; a zero divisor gives NoData
  EqualTo,
  NotEqual,
  GreaterThan,
  GreaterThanEqual,
  LessThan,
  LessThanEqual,  // comparisons: Int32 1 or 0
  Mask,           // the first operand where the second is valid, else NoData
};

enum class UnaryOp {
  Float,  // Float32
  Int,    // Int32, truncation toward zero; out of range gives NoData
};

// Operands must be scalars or nodes on one grid (bring others onto it with
// MakeResample first). Plus, Minus and Times are Int32 when both operands are
// integer, else Float32. Two scalars are folded into a scalar.
NodePtr MakeBinary(BinaryOp op, NodePtr a, NodePtr b);
// For a node MakeBinary made for Plus, Minus, Times or Divide: its operation
// and operands (an expression computes such a node among its own steps
// instead of reading its tile). False for any other node.
bool ArithmeticParts(const NodePtr& node, BinaryOp& op, NodePtr& a, NodePtr& b);
NodePtr MakeUnary(UnaryOp op, NodePtr a);
// r = x - y for n cells, each stored as a Float32 result of NoData `noData`
// holds it (valid where both operands are): the cell-by-cell difference of
// two tiles, for a node that has both operands' cells at hand itself.
void MinusToFloat(const double* x, const uint8_t* vx, const double* y, const uint8_t* vy, size_t n, double noData,
                  double* r, uint8_t* ok);
// cond NoData gives NoData; cond != 0 takes whenTrue, cond == 0 whenFalse.
// Int32 when both branches are integer, else Float32.
NodePtr MakeCon(NodePtr cond, NodePtr whenTrue, NodePtr whenFalse);

}  // namespace host::engine
