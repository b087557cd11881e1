#pragma once
// The category values a field of a band's attribute table offers: each
// distinct value once, in ascending order. Texts that differ only in ASCII
// letter case are one value, listed as the first row writes it (sorted by
// character code); numbers are distinct by value and shown with up to 15
// significant digits. Null cells give no value. The extraction selects a
// category by the same rule (CategoryRegion.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {
class Table;
}

namespace quarnel {

struct CategoryValueList {
  bool text = false;
  std::vector<std::string> rows;  // what the list shows, in order
  std::vector<double> numbers;    // a numeric field: the value of each row
};

// The key two texts of one category share: the text with ASCII letters in
// lower case.
std::string CategoryKey(std::string text);

// Reads the table once, front to back. A text field is one of type 4.
CategoryValueList BuildCategoryValueList(const std::shared_ptr<host::Table>& table, int32_t fieldIndex);

}  // namespace quarnel
