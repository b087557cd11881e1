#include "platform/os/UserJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A key given twice in one object is named with the line of its second
// occurrence, wherever the object sits and however the key is written.
TEST(UserJson, AKeyGivenTwiceInOneObjectIsRefusedWithItsLine) {
  struct Case {
    const char* label;
    std::string text;
    std::string key;
    size_t line;
  } cases[] = {
      {"at the top", R"({"actions": [], "actions": []})", "actions", 1},
      {"on a later line", "{\"actions\": [\n  {\"do\": \"wait\"}\n],\n\"actions\": []}", "actions", 4},
      {"inside a list", "{\"actions\": [{\"do\": \"wait\", \"ms\": 1},\n {\"do\": \"wait\", \"ms\": 1,\n \"ms\": 2}]}",
       "ms", 3},
      {"written with an escape", "{\"ms\": 1,\n \"\\u006ds\": 2}", "ms", 2},
      {"after strings that look like keys", "{\"a\": \"b\\\": \\\"\", \"c\": \"x:\",\n\"a\": 1}", "a", 2},
      {"the key below its line", "{\"k\": 1, \"k\"\n: 2}", "k", 1},
      {"a NUL in the key", "{\"a\\u0000b\": 1, \"a\\u0000b\": 2}", std::string("a\0b", 3), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (int ordered = 0; ordered < 2; ++ordered) {
      try {
        if (ordered)
          os::ParseUserJson<ordered_json>(c.text, 32);
        else
          os::ParseUserJson<json>(c.text, 32);
        ADD_FAILURE() << "accepted";
      } catch (const os::JsonShapeError& e) {
        EXPECT_EQ(e.kind, os::JsonShapeError::Kind::RepeatedKey);
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.line, c.line);
      }
    }
  }
  EXPECT_EQ(os::QuotedJsonKey(std::string("a\0b", 3)), "\"a\\u0000b\"");
}

// What is not repeated reads as a plain parse reads it, ordered keys in
// their order, and one key in many objects is no repetition.
TEST(UserJson, DistinctKeysReadAsAPlainParseReadsThem) {
  const std::string text =
      R"({"z": 1, "a": [{"do": "wait", "ms": 1}, {"do": "wait", "ms": 2}], "m": {"x": null, "y": [true, 1.5, -3, 18446744073709551615, "t"]}, "e": {}, "l": []})";
  EXPECT_EQ(os::ParseUserJson<json>(text, 32), json::parse(text));
  const ordered_json ordered = os::ParseUserJson<ordered_json>(text, 32);
  EXPECT_EQ(ordered, ordered_json::parse(text));
  EXPECT_EQ(ordered.dump(), ordered_json::parse(text).dump());
  EXPECT_EQ(os::ParseUserJson<json>("7", 32), json(7));

  // An ordered object of many keys keeps every key, in the order written.
  std::string many = "{";
  for (int i = 0; i < 5000; ++i) many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  many += "}";
  const ordered_json big = os::ParseUserJson<ordered_json>(many, 32);
  ASSERT_EQ(big.size(), 5000u);
  int expected = 0;
  for (const auto& [key, value] : big.items()) {
    EXPECT_EQ(key, "k" + std::to_string(expected));
    EXPECT_EQ(value, expected++);
  }
}

// The depth bound is the one the parser's own depth count gave: values at
// most `maxDepth` containers deep; deeper is refused before the rest is read,
// so an endless opening never gets to its syntax error.
TEST(UserJson, NestingBeyondTheBoundIsRefusedAsItIsReached) {
  auto nested = [](int levels, const std::string& inner) {
    return std::string(static_cast<size_t>(levels), '[') + inner + std::string(static_cast<size_t>(levels), ']');
  };
  EXPECT_NO_THROW(os::ParseUserJson<json>(nested(3, "1"), 3));
  EXPECT_NO_THROW(os::ParseUserJson<json>(nested(4, ""), 3));
  for (const std::string& text : {nested(4, "1"), nested(5, ""), std::string("{\"a\": {\"b\": {\"c\": {\"d\": 1}}}}"),
                                  std::string(200000, '[')}) {
    SCOPED_TRACE(text.substr(0, 40));
    try {
      os::ParseUserJson<json>(text, 3);
      ADD_FAILURE() << "accepted";
    } catch (const os::JsonShapeError& e) {
      EXPECT_EQ(e.kind, os::JsonShapeError::Kind::TooDeep);
    }
  }
  // Syntax stays the parser's to report, with its place.
  try {
    os::ParseUserJson<json>("{\"a\": 1,\n \"b\" 2}", 32);
    ADD_FAILURE() << "accepted";
  } catch (const json::parse_error& e) {
    EXPECT_EQ(e.byte, 15u);
  }
  EXPECT_THROW(os::ParseUserJson<json>("[1e400]", 32), json::out_of_range);
  EXPECT_THROW(os::ParseUserJson<json>("[1] 2", 32), json::parse_error);
}

}  // namespace
