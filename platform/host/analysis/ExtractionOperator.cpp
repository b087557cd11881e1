/*
 * Selects raster cells through the raster's attribute table. A descriptor holds the raster and
 * either a where clause or a field with a value; Attribute turns either into a tree of
 * comparisons, collects the "Value" numbers of the matching rows, and passes them with the aligned
 * raster to MakeExtract. The clause parser knows only equality tests joined by AND, OR and
 * parentheses.
 */
#include "platform/host/analysis/ExtractionOperator.h"

#include <cctype>
#include <charconv>
#include <memory>
#include <vector>

#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/host/engine/Extract.h"

namespace host {
namespace {

// One comparison or a combination of two.
struct AttributeQuery {
  // kind decides which members count: Compare reads field, text and either literal or number,
  // while And and Or read only lhs and rhs, which must both be set.
  enum Kind { Compare, And, Or } kind = Compare;
  int32_t field = -1;
  bool text = false;
  double number = 0;
  std::string literal;
  std::unique_ptr<AttributeQuery> lhs, rhs;

  bool Matches(const Row& row) const {
    if (kind == And) return lhs->Matches(row) && rhs->Matches(row);
    if (kind == Or) return lhs->Matches(row) || rhs->Matches(row);
    const Variant v = row.Value(field);
    // A missing value matches nothing, not even an empty literal.
    if (v.IsNull() || v.IsEmpty()) return false;
    // The kinds must agree: the literal '5' does not match a numeric 5. Text is compared exactly,
    // case included.
    if (text) return v.Type() == VarType::BSTR && v.ToString() == literal;
    return v.IsNumeric() && v.ToDouble() == number;
  }
};

// Recursive descent, one method per precedence level, so AND binds tighter: a=1 OR b=2 AND c=3
// reads as a=1 OR (b=2 AND c=3). Text and table are held by reference and must outlive the parser.
class QueryParser {
 public:
  QueryParser(const std::string& text, const Table& table) : s_(text), table_(table) {}
  std::unique_ptr<AttributeQuery> Parse() {
    auto q = ParseOr();
    Skip();
    // Leftover text is an error, so "a=1 b=2" fails where the second test would otherwise be
    // ignored.
    if (p_ != s_.size()) Fail();
    return q;
  }

 private:
  [[noreturn]] static void Fail() {
    throw Error(err::InvalidArgument, "ExtractionOperator", "Unsupported attribute query");
  }
  void Skip() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  bool Keyword(const char* word) {
    Skip();
    size_t n = 0;
    while (word[n]) {
      if (p_ + n >= s_.size() || (s_[p_ + n] | 0x20) != (word[n] | 0x20)) return false;
      ++n;
    }
    // The keyword must end here, so ORDER is not taken for OR. A failed match has skipped only
    // blanks, and the next attempt can start from p_.
    if (p_ + n < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_ + n])) || s_[p_ + n] == '_')) return false;
    p_ += n;
    return true;
  }
  static std::unique_ptr<AttributeQuery> Join(AttributeQuery::Kind k, std::unique_ptr<AttributeQuery> a,
                                              std::unique_ptr<AttributeQuery> b) {
    auto q = std::make_unique<AttributeQuery>();
    q->kind = k;
    q->lhs = std::move(a);
    q->rhs = std::move(b);
    return q;
  }
  std::unique_ptr<AttributeQuery> ParseOr() {
    auto q = ParseAnd();
    while (Keyword("OR")) q = Join(AttributeQuery::Or, std::move(q), ParseAnd());
    return q;
  }
  std::unique_ptr<AttributeQuery> ParseAnd() {
    auto q = ParseAtom();
    while (Keyword("AND")) q = Join(AttributeQuery::And, std::move(q), ParseAtom());
    return q;
  }
  std::unique_ptr<AttributeQuery> ParseAtom() {
    Skip();
    if (p_ < s_.size() && s_[p_] == '(') {
      ++p_;
      auto q = ParseOr();
      Skip();
      if (p_ >= s_.size() || s_[p_] != ')') Fail();
      ++p_;
      return q;
    }
    auto q = std::make_unique<AttributeQuery>();
    q->field = table_.FindField(FieldName());
    if (q->field < 0) throw Error(err::NotFound, "ExtractionOperator", "The attribute table has no such field");
    Skip();
    if (p_ >= s_.size() || s_[p_] != '=') Fail();
    ++p_;
    Skip();
    if (p_ < s_.size() && s_[p_] == '\'') {
      q->text = true;
      ++p_;
      for (;;) {
        if (p_ >= s_.size()) Fail();
        if (s_[p_] == '\'') {
          // A doubled quote stands for one quote inside the literal: 'it''s' yields it's.
          if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
            q->literal += '\'';
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        q->literal += s_[p_++];
      }
      return q;
    }
    // from_chars stops at the first character that is not part of the number, and parsing goes on
    // from there.
    const auto r = std::from_chars(s_.data() + p_, s_.data() + s_.size(), q->number);
    if (r.ec != std::errc()) Fail();
    p_ = static_cast<size_t>(r.ptr - s_.data());
    return q;
  }
  std::string FieldName() {
    Skip();
    if (p_ >= s_.size()) Fail();
    const char open = s_[p_];
    if (open == '"' || open == '[') {
      // A delimited name may contain blanks; it ends at the first closing character, with no
      // escape for it.
      const char close = open == '"' ? '"' : ']';
      const size_t end = s_.find(close, p_ + 1);
      if (end == std::string::npos) Fail();
      std::string name = s_.substr(p_ + 1, end - p_ - 1);
      p_ = end + 1;
      return name;
    }
    const size_t start = p_;
    while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_')) ++p_;
    if (p_ == start) Fail();
    return s_.substr(start, p_ - start);
  }

  const std::string& s_;
  const Table& table_;
  size_t p_ = 0;
};

// A dataset or raster stands for its first band. The null test comes after the queries, just
// before the object is asked for its class name.
std::shared_ptr<RasterBand> BandOf(const std::shared_ptr<Object>& raster) {
  if (auto band = TryQuery<RasterBand>(raster)) return band;
  if (auto ds = TryQuery<RasterDataset>(raster)) return ds->Item(0);
  if (auto r = TryQuery<Raster>(raster)) return r->Item(0);
  if (!raster) throw Error(err::ObjectNotSet, "ExtractionOperator");
  throw Error(err::InterfaceNotSupported, raster->ClassName());
}

}  // namespace

void RasterDescriptor::Create(const std::shared_ptr<Object>& raster, const QueryFilter& where,
                              const std::string& fieldName) {
  // Called only for its error, before any member changes; Attribute looks the band up again.
  BandOf(raster);
  raster_ = raster;
  where_ = where.WhereClause();
  field_ = fieldName;
  // A value left from CreateByValue would take precedence over the clause in Attribute.
  value_.reset();
}

void RasterDescriptor::CreateByValue(const std::shared_ptr<Object>& raster, const std::string& fieldName,
                                     const Variant& value) {
  BandOf(raster);
  raster_ = raster;
  where_.clear();
  field_ = fieldName;
  value_ = value;
}

std::shared_ptr<Raster> ExtractionOperator::Attribute(const RasterDescriptor& descriptor) {
  auto band = BandOf(descriptor.Raster());
  if (!band->HasTable()) throw Error(err::NotFound, ClassName(), "The raster has no attribute table");
  auto table = band->AttributeTable();
  const int32_t valueField = table->FindField("Value");
  if (valueField < 0) throw Error(err::NotFound, ClassName(), "The attribute table has no \"Value\" field");

  std::unique_ptr<AttributeQuery> query;
  // With neither a value nor a clause, query stays null and each row counts as a match.
  if (descriptor.Value()) {
    query = std::make_unique<AttributeQuery>();
    query->field = table->FindField(descriptor.FieldName());
    if (query->field < 0) throw Error(err::NotFound, ClassName(), "The attribute table has no such field");
    const Variant& v = *descriptor.Value();
    query->text = v.Type() == VarType::BSTR;
    if (query->text) {
      query->literal = v.ToString();
    } else {
      // Null raises an error here, while Empty searches for 0 and True for -1.
      query->number = v.ToDouble();
    }
  } else if (!descriptor.WhereClause().empty()) {
    query = QueryParser(descriptor.WhereClause(), *table).Parse();
  }

  std::vector<double> values;
  auto cursor = table->Search(nullptr, false);
  while (auto row = cursor->NextRow()) {
    if (query && !query->Matches(*row)) continue;
    const Variant v = row->Value(valueField);
    if (v.IsNumeric()) values.push_back(v.ToDouble());
  }
  const engine::NodePtr in = EngineNodeOf(band);
  // Nearest neighbour picks create no new cell values, so the aligned cells can still equal the
  // table's numbers.
  const engine::NodePtr aligned = Align(in, OutputGrid({in}));
  return Result(engine::MakeExtract(aligned, std::move(values)));
}

}  // namespace host
