#pragma once
// A cell-by-cell expression of many arithmetic operations evaluated as one
// node: one pass over its operands' tiles, a few cache-sized blocks of cells
// at a time, instead of a tile written and read again by every operation.
// Each operation's result is still rounded to its own type with its own
// NoData rules, so the cells equal those of the same expression built from
// MakeBinary nodes, operation by operation.

#include <cstdint>
#include <vector>

#include "platform/host/engine/Cellwise.h"

namespace host::engine {

// One step of an expression in postfix order: push operand `operand`
// (>= 0), or apply `op` to the two values on top of the stack (operand < 0).
struct ExpressionStep {
  int32_t operand = -1;
  BinaryOp op = BinaryOp::Plus;
};

// Plus, Minus, Times and Divide over operands on one grid (scalars
// broadcast). The program must leave exactly one value. A program that only
// pushes one operand returns that operand; one whose operands are all
// scalars is folded as MakeBinary would fold it. Errors: EngineInvalid for a
// malformed program, another operation or operands on different grids.
NodePtr MakeExpression(std::vector<NodePtr> operands, std::vector<ExpressionStep> program);

}  // namespace host::engine
