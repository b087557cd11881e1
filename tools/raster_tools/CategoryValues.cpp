/*
 * Groups attribute values by a text key: ListCategories uses it to drop repeats, and
 * CategoryRasterValues to find the rows again. Both must be given the same isText for a field, or
 * the keys will not match.
 */
#include "tools/raster_tools/CategoryValues.h"

#include <unordered_set>

#include "common/QuickSort.h"
#include "common/TextHelpers.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Locale.h"

namespace quarnel {

std::string CategoryKey(const host::Variant& value, bool isText) {
  if (value.IsNull() || value.IsEmpty()) return "";
  if (isText) {
    std::string key = value.ToString();
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Keep an empty text apart from a Null.
    return "t" + key;
  }
  // The prefix keeps a number's key from ever being empty, which would mean Null. The trim takes
  // off the point a whole number is left with, so "3." gives "n3".
  std::string key = os::FormatNumber(value.ToDouble(), "#.####################");
  BasicTrimAvenue(key, "", ".");
  return "n" + key;
}

CategoryList ListCategories(const std::shared_ptr<host::Table>& table, int32_t fieldIndex, bool isText) {
  CategoryList list;
  std::unordered_set<std::string> seen;
  auto cursor = table->Search(nullptr, true);
  while (auto row = cursor->NextRow()) {
    const host::Variant value = row->Value(fieldIndex);
    const std::string key = CategoryKey(value, isText);
    // Rows "Wald", "WALD" and "Acker" leave "Wald" and "Acker", since the second key is already in
    // the set.
    if (key.empty() || !seen.insert(key).second) continue;
    if (isText)
      list.texts.push_back(value.ToString());
    else
      list.numbers.push_back(value.ToDouble());
  }
  // The upper bound is inclusive, hence size minus one; lists of fewer than two entries need no
  // sorting.
  if (list.texts.size() > 1) SortStringAscending(list.texts, 0, static_cast<int64_t>(list.texts.size()) - 1);
  if (list.numbers.size() > 1) SortDoubleAscending(list.numbers, 0, static_cast<int64_t>(list.numbers.size()) - 1);
  return list;
}

std::vector<double> CategoryRasterValues(const std::shared_ptr<host::Table>& table, int32_t fieldIndex,
                                         int32_t valueIndex, bool isText, const std::string& categoryKey) {
  std::vector<double> values;
  auto cursor = table->Search(nullptr, true);
  while (auto row = cursor->NextRow())
    if (CategoryKey(row->Value(fieldIndex), isText) == categoryKey) values.push_back(row->Value(valueIndex).ToDouble());
  return values;
}

}  // namespace quarnel
