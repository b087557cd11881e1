#include "platform/os/UserJson.h"

namespace os {

size_t LineOfJsonKey(std::string_view text, size_t ordinal) {
  // In valid JSON a key is exactly a string followed, past white space, by
  // ":"; strings are skipped whole, so nothing inside one counts.
  size_t line = 1, keys = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (c != '"') continue;
    const size_t lineOfString = line;
    for (++i; i < text.size() && text[i] != '"'; ++i)
      if (text[i] == '\\') ++i;
    size_t next = i + 1;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r' || text[next] == '\n'))
      ++next;
    if (next < text.size() && text[next] == ':' && keys++ == ordinal) return lineOfString;
  }
  return 0;
}

std::string QuotedJsonKey(const std::string& key) {
  return nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace os
