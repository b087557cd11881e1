#pragma once
// The categories of one field of a band's attribute table, as the density
// dialog lists them, and the raster values that carry a category. One rule
// decides both: two texts are one category when they differ only in the case
// of ASCII letters, two numbers when their 20-decimal forms agree. So every
// row of a listed category is found again, never only the rows of the
// variant listed first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Variant.h"

namespace host {
class Table;
}

namespace quarnel {

// The key a field value is grouped by; a Null or empty value has none ("").
std::string CategoryKey(const host::Variant& value, bool isText);

struct CategoryList {
  std::vector<std::string> texts;  // text field: as first met, sorted by character codes
  std::vector<double> numbers;     // numeric field: sorted ascending
};

// The distinct categories of field `fieldIndex` over all rows in table order.
CategoryList ListCategories(const std::shared_ptr<host::Table>& table, int32_t fieldIndex, bool isText);

// The "Value" of every row whose category is `categoryKey`, in table order.
std::vector<double> CategoryRasterValues(const std::shared_ptr<host::Table>& table, int32_t fieldIndex,
                                         int32_t valueIndex, bool isText, const std::string& categoryKey);

}  // namespace quarnel
