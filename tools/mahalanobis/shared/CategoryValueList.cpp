/*
 * Collects the distinct values of one attribute field and sorts them for display. CategoryKey
 * decides when two texts are the same value; numbers are compared as doubles, before they are
 * formatted.
 */
#include "tools/mahalanobis/shared/CategoryValueList.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "common/QuickSort.h"
#include "platform/host/data/table/Cursor.h"
#include "platform/host/data/table/Field.h"
#include "platform/host/data/table/Row.h"
#include "platform/host/data/table/Table.h"
#include "platform/os/Locale.h"

namespace quarnel {

// Changes only the bytes A to Z, so the bytes of multi-byte UTF-8 characters pass through and É
// and é remain different keys.
std::string CategoryKey(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

CategoryValueList BuildCategoryValueList(const std::shared_ptr<host::Table>& table, int32_t fieldIndex) {
  CategoryValueList list;
  list.text = table->Fields()->Field(fieldIndex)->Type() == host::field_type::String;
  std::unordered_set<std::string> seenTexts;
  std::set<double> seenNumbers;
  auto cursor = table->Search(nullptr, true);
  while (auto row = cursor->NextRow()) {
    const host::Variant value = row->Value(fieldIndex);
    if (value.IsNull() || value.IsEmpty()) continue;
    if (list.text) {
      const std::string text = value.ToString();
      // The set holds the folded key, the list the text as first met: Oak followed by OAK lists
      // only Oak.
      if (seenTexts.insert(CategoryKey(text)).second) list.rows.push_back(text);
    } else if (seenNumbers.insert(value.ToDouble()).second) {
      list.numbers.push_back(value.ToDouble());
    }
  }
  if (list.text) {
    if (!list.rows.empty()) SortStringAscending(list.rows, 0, static_cast<int64_t>(list.rows.size()) - 1);
  } else {
    if (!list.numbers.empty()) SortDoubleAscending(list.numbers, 0, static_cast<int64_t>(list.numbers.size()) - 1);
    // Formatted after sorting, so that rows[i] and numbers[i] belong together.
    for (double number : list.numbers) list.rows.push_back(os::FormatGeneral(number));
  }
  return list;
}

}  // namespace quarnel
