#include "platform/os/ControlCharacters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Characters are counted as UTF-8 characters from 1; a byte that starts no
// valid sequence (a Latin-1 name's) is one character and no control one.
TEST(ControlCharacters, TheFirstIsFoundByItsCodeAndCharacter) {
  struct Case {
    const char* label;
    std::string text;
    std::string found, shown;
  } cases[] = {
      {"plain", "/data/out/dem.tif", "", "/data/out/dem.tif"},
      {"a NUL", std::string("nul\0evil.tif", 12), "the control character U+0000 at character 4", "nul\\u0000evil.tif"},
      {"a line end after accents", "r\xC3\xA9sum\xC3\xA9\n.dbf", "the control character U+000A at character 7",
       "r\xC3\xA9sum\xC3\xA9\\u000A.dbf"},
      {"DEL and an escape", "a\x7F\x1B", "the control character U+007F at character 2", "a\\u007F\\u001B"},
      {"a C1 control as UTF-8", "x\xC2\x85y", "the control character U+0085 at character 2", "x\\u0085y"},
      {"Latin-1 bytes", "caf\xE9 \x85 \xC2", "", "caf\xE9 \x85 \xC2"},
      {"a space and a no-break space",
       "a b\xC2\xA0"
       "c",
       "",
       "a b\xC2\xA0"
       "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(os::ControlCharacterIn(c.text), c.found);
    EXPECT_EQ(os::WithControlCharactersEscaped(c.text), c.shown);
  }
}

}  // namespace
