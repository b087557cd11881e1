/*
 * Evaluates a raster expression in three passes: a recursive-descent parser builds a tree, the
 * rasters it refers to are resolved to engine nodes and aligned to one output grid, and the tree
 * is flattened into a postfix program that goes to the engine as a single node. The passes share
 * one numbering: a raster leaf holds its index in the parser's input list, and the node list is
 * built and aligned in that same order. Bindings stay in the object between calls.
 */
#include "platform/host/analysis/MapAlgebra.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/host/data/raster/Raster.h"
#include "platform/host/engine/Cellwise.h"
#include "platform/host/engine/Expression.h"

namespace host {
namespace {

// Folds only A to Z, whatever the locale. Binding, unbinding and lookup must all go through it, or
// a bound name would not be found again.
std::string LowerName(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The parsed expression; rasters are leaves that refer to an input index.
struct Expr {
  enum Kind { Number, Input, Op } kind = Number;
  double value = 0;
  // Handed to the engine with the value; set for whole-number literals that fit Int32 and for the
  // zero of a unary minus.
  bool integer = false;
  size_t input = 0;
  engine::BinaryOp op = engine::BinaryOp::Plus;
  std::unique_ptr<Expr> lhs, rhs;
};

// One method per precedence level: sums are made of terms, terms of unaries, unaries of primaries,
// and a parenthesis starts again at the sum. Text and map are held by reference, so both must
// outlive the parser.
class Parser {
 public:
  Parser(const std::string& text, const std::map<std::string, std::shared_ptr<Object>>& bound)
      : text_(text), bound_(bound) {}

  std::unique_ptr<Expr> Parse() {
    auto e = ParseSum();
    Skip();
    // A complete expression may be followed by blanks only: "2 3" stops after the 2 and fails at
    // position 3.
    if (pos_ < text_.size()) Fail("Syntax error");
    return e;
  }
  std::vector<std::shared_ptr<Object>> inputs;

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw Error(err::MapAlgebra, "MapAlgebra", what + " at position " + std::to_string(pos_ + 1));
  }
  void Skip() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n'))
      ++pos_;
  }
  bool Accept(char c) {
    Skip();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  static std::unique_ptr<Expr> Combine(engine::BinaryOp op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Op;
    e->op = op;
    e->lhs = std::move(a);
    e->rhs = std::move(b);
    return e;
  }
  // Looping instead of recursing on the right makes equal operators group from the left: 8-3-2 is
  // (8-3)-2 = 3, not 7.
  std::unique_ptr<Expr> ParseSum() {
    auto e = ParseTerm();
    for (;;) {
      if (Accept('+')) {
        e = Combine(engine::BinaryOp::Plus, std::move(e), ParseTerm());
      } else if (Accept('-')) {
        e = Combine(engine::BinaryOp::Minus, std::move(e), ParseTerm());
      } else {
        return e;
      }
    }
  }
  std::unique_ptr<Expr> ParseTerm() {
    auto e = ParseUnary();
    for (;;) {
      if (Accept('*')) {
        e = Combine(engine::BinaryOp::Times, std::move(e), ParseUnary());
      } else if (Accept('/')) {
        e = Combine(engine::BinaryOp::Divide, std::move(e), ParseUnary());
      } else {
        return e;
      }
    }
  }
  // Builds -x as 0 - x, since the tree has no unary operation. The sign binds tighter than a
  // product, so -2*3 is (0-2)*3, and the recursion accepts --2 as well as 2*-3.
  std::unique_ptr<Expr> ParseUnary() {
    if (Accept('-')) {
      auto zero = std::make_unique<Expr>();
      zero->integer = true;
      return Combine(engine::BinaryOp::Minus, std::move(zero), ParseUnary());
    }
    return ParsePrimary();
  }
  std::unique_ptr<Expr> ParsePrimary() {
    Skip();
    if (pos_ >= text_.size()) Fail("Unexpected end of expression");
    const char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      auto e = ParseSum();
      if (!Accept(')')) Fail("Missing \")\"");
      return e;
    }
    if (c == '[') {
      const size_t start = pos_;
      const size_t close = text_.find(']', pos_ + 1);
      if (close == std::string::npos) Fail("Missing \"]\"");
      // The name is taken as it stands between the brackets, blanks included. Each reference adds
      // its own input, so [a]+[a] fills two entries with the same raster.
      const std::string name = text_.substr(pos_ + 1, close - pos_ - 1);
      auto it = bound_.find(LowerName(name));
      if (it == bound_.end()) {
        pos_ = start;
        Fail("Unknown raster name \"" + name + "\"");
      }
      pos_ = close + 1;
      auto e = std::make_unique<Expr>();
      e->kind = Expr::Input;
      e->input = inputs.size();
      inputs.push_back(it->second);
      return e;
    }
    if ((c >= '0' && c <= '9') || c == '.') return ParseNumber();
    Fail("Syntax error");
  }
  std::unique_ptr<Expr> ParseNumber() {
    const size_t start = pos_;
    auto digits = [&] {
      const size_t s = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - s;
    };
    bool integer = true;
    digits();
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      integer = false;
      // A point needs a digit after it: ".5" passes, "1." does not.
      if (digits() == 0) Fail("Syntax error");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      integer = false;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) Fail("Syntax error");
    }
    double v = 0;
    const auto r = std::from_chars(text_.data() + start, text_.data() + pos_, v);
    // The digits were checked above, so what fails here is a value outside the range of a double,
    // such as 1e999. Going back to the start makes the message point at the number.
    if (r.ec != std::errc()) {
      pos_ = start;
      Fail("Invalid number");
    }
    auto e = std::make_unique<Expr>();
    e->value = v;
    // 2147483647 stays an integer, while 2147483648 and 3.0 count as real. No lower bound is
    // needed because a literal never includes its sign.
    e->integer = integer && v <= 2147483647.0;
    return e;
  }

  const std::string& text_;
  const std::map<std::string, std::shared_ptr<Object>>& bound_;
  size_t pos_ = 0;
};

// The parsed tree in postfix order over the inputs and the numbers; the
// engine folds the constant parts and evaluates the rest as one node.
void Flatten(const Expr& e, std::vector<engine::NodePtr>& operands, std::vector<engine::ExpressionStep>& program,
             const std::vector<engine::NodePtr>& inputs) {
  switch (e.kind) {
    case Expr::Number:
      // The index is read before the push, so it is the place the operand is about to take.
      // [a]+2*3 gives the operands a, 2, 3 and the steps 0, 1, 2, Times, Plus; operator steps have
      // the index -1.
      program.push_back({static_cast<int32_t>(operands.size()), engine::BinaryOp::Plus});
      operands.push_back(engine::MakeScalar(e.value, e.integer));
      return;
    case Expr::Input:
      program.push_back({static_cast<int32_t>(operands.size()), engine::BinaryOp::Plus});
      operands.push_back(inputs[e.input]);
      return;
    case Expr::Op:
      // Left before right, because minus and divide depend on the order of their operands.
      Flatten(*e.lhs, operands, program, inputs);
      Flatten(*e.rhs, operands, program, inputs);
      program.push_back({-1, e.op});
      return;
  }
}

}  // namespace

void MapAlgebra::BindRaster(const std::shared_ptr<Object>& geodataset, const std::string& name) {
  NodeOf(geodataset);  // refuses what is not a raster now
  // Not reached when the object is refused, so an earlier binding of the name survives.
  bound_[LowerName(name)] = geodataset;
}

void MapAlgebra::UnbindRaster(const std::string& name) {
  if (bound_.erase(LowerName(name)) == 0)
    throw Error(err::NotFound, ClassName(), "No raster is bound to \"" + name + "\"");
}

std::shared_ptr<Raster> MapAlgebra::Execute(const std::string& expression) {
  Parser parser(expression, bound_);
  const std::unique_ptr<Expr> tree = parser.Parse();
  std::vector<engine::NodePtr> nodes;
  for (const auto& in : parser.inputs) nodes.push_back(NodeOf(in));
  // An expression of numbers alone has no input to derive a grid from.
  if (!nodes.empty()) {
    const engine::GridSpec grid = OutputGrid(nodes);
    for (auto& n : nodes) n = Align(n, grid);
  }
  std::vector<engine::NodePtr> operands;
  std::vector<engine::ExpressionStep> program;
  Flatten(*tree, operands, program, nodes);
  return Result(engine::MakeExpression(std::move(operands), std::move(program)));
}

}  // namespace host
