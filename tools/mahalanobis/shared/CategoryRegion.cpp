/*
 * Turns one category of a raster band into a mask raster. The category becomes a selection on the
 * attribute table, by where clause for text and by value for numbers; the selected cells are
 * extracted, set to a constant, and projected if the target reference differs. CategorySpellings
 * and CategoryWhereClause serve the text case and share CategoryKey with the value list, so both
 * treat letter case alike.
 */
#include "tools/mahalanobis/shared/CategoryRegion.h"

#include <algorithm>

#include "common/ErrorHandling.h"
#include "common/FieldsAndBands.h"
#include "platform/host/analysis/ConditionalOperator.h"
#include "platform/host/analysis/ConstantRasterMaker.h"
#include "platform/host/analysis/ExtractionOperator.h"
#include "platform/host/analysis/TransformationOperator.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterBand.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "tools/mahalanobis/shared/CategoryValueList.h"
#include "tools/mahalanobis/shared/WizardRecords.h"

namespace quarnel {

namespace {

// Nearest neighbour: a mask must not grow into the cells around it.
constexpr int32_t kNearestNeighbour = 0;

// An apostrophe inside the text would end the literal early, so it is written twice: O'Brien
// becomes 'O''Brien'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string Delimited(const std::string& fieldName, int32_t bracketCode) {
  if (bracketCode == 1) return "\"" + fieldName + "\"";
  if (bracketCode == 2) return "[" + fieldName + "]";
  return fieldName;
}

}  // namespace

std::vector<std::string> CategorySpellings(const std::shared_ptr<host::Table>& table, int32_t fieldIndex,
                                           const std::string& value) {
  std::vector<std::string> spellings;
  // The wanted value is folded once; each row's text is folded for the comparison but collected as
  // the table writes it, because the clause compares with the stored spelling.
  const std::string key = CategoryKey(value);
  auto cursor = table->Search(nullptr, true);
  while (auto row = cursor->NextRow()) {
    const host::Variant v = row->Value(fieldIndex);
    if (v.IsNull() || v.IsEmpty()) continue;
    const std::string text = v.ToString();
    if (CategoryKey(text) == key && std::find(spellings.begin(), spellings.end(), text) == spellings.end())
      spellings.push_back(text);
  }
  // Keeps the list from being empty, so the clause built from it always has at least one
  // condition.
  if (spellings.empty()) spellings.push_back(value);
  return spellings;
}

// With bracket code 2, field Type and the spellings Oak and OAK this gives [Type] = 'Oak' OR
// [Type] = 'OAK'. An empty list gives an empty clause.
std::string CategoryWhereClause(const std::string& fieldName, int32_t bracketCode,
                                const std::vector<std::string>& spellings) {
  std::string clause;
  for (const std::string& spelling : spellings) {
    if (!clause.empty()) clause += " OR ";
    clause += Delimited(fieldName, bracketCode) + " = " + Quoted(spelling);
  }
  return clause;
}

std::shared_ptr<host::Raster> MakeCategoryRegion(const RasterRegionRecord& region,
                                                 const std::shared_ptr<host::SpatialReference>& target) {
  const auto& band = region.Band;
  if (!band) RaiseError(host::err::ObjectNotSet, "Object variable or With block variable not set");
  const auto table = ReturnBandAttributeTable(band);
  if (!table) RaiseError(host::err::ObjectNotSet, "The category band has no attribute table");
  const std::string fieldName = table->Fields()->Field(region.FieldIndex)->Name();

  auto raster = std::make_shared<host::Raster>();
  raster->Add(band, 0);
  host::RasterDescriptor descriptor;
  if (region.IsTextField) {
    const auto spellings = CategorySpellings(table, region.FieldIndex, region.Value.ToString());
    host::QueryFilter where;
    where.SetWhereClause(CategoryWhereClause(fieldName, GetFieldNameBracket(band->RasterDataset()), spellings));
    descriptor.Create(raster, where, fieldName);
  } else {
    // Compared as a number: a query text would carry at most 15 digits.
    descriptor.CreateByValue(raster, fieldName, host::Variant(region.Value.ToDouble()));
  }

  // Cell size and extent come from the source raster here and from the extraction below, so that
  // the constant raster lines up with the cells it is combined with.
  host::ExtractionOperator extraction;
  extraction.SetCellSize(host::env_option::AsGiven, host::Variant(raster));
  extraction.SetExtent(host::env_option::AsGiven, host::Variant(raster), host::Variant(raster));
  const auto extracted = extraction.Attribute(descriptor);

  host::ConstantRasterMaker maker;
  maker.SetCellSize(host::env_option::AsGiven, host::Variant(extracted));
  maker.SetExtent(host::env_option::AsGiven, host::Variant(extracted), host::Variant(extracted));
  const auto one = maker.MakeConstant(1.0, true);

  // Con takes the constant where the extracted value is not 0. A cell holding 0 counts as false
  // and falls to the third argument, its own 0, so it stays valid instead of being lost.
  host::ConditionalOperator conditional;
  auto result = conditional.Con(extracted, one, extracted);
  if (!CompareSpatialReferences(band->SpatialReference(), target))
    result = host::TransformationOperator().ProjectFast(result, target, kNearestNeighbour);
  return result;
}

}  // namespace quarnel
