/*
 * Turns square brackets into double quotes except inside single-quoted text: [A] = '[x]' becomes
 * "A" = '[x]'.
 */
#include "platform/host/data/table/QueryFilter.h"

namespace host {

std::string TranslateWhereClause(const std::string& where) {
  std::string out;
  out.reserve(where.size());
  bool inText = false;
  for (char c : where) {
    if (c == '\'') inText = !inText;
    if (!inText && (c == '[' || c == ']'))
      out += '"';
    else
      out += c;
  }
  return out;
}

}  // namespace host
