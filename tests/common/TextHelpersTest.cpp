/*
 * Pins down the exact results of the text helpers and one angle conversion, many of them as tables
 * of input and expected output. Each table loop passes a row to the helper and prints its input on
 * failure, so a new rule can often be added as a new row. BasicTrimAvenue and ParseString also
 * write to an argument, and the tests read that argument back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TextHelpers.h"

namespace quarnel {
namespace {

// A true flag turns its character into an underscore and a false one lets it stay; the hyphen has
// no flag and is replaced either way. The last flag puts a z before a first character that is not
// a letter. Empty text gives "z" whatever the flags.
TEST(ReplaceBadChars, FlagsChooseWhichOfDotBackslashAndBlankStay) {
  struct Case {
    std::string text;
    bool noDot, noBackslash, noBlank, prefixZ;
    std::string expected;
  } cases[] = {
      {"", false, false, false, false, "z"},
      {"", true, true, true, true, "z"},
      {"My Grid-1.tif", true, true, true, false, "My_Grid_1_tif"},
      {"My Grid-1.tif", false, false, false, false, "My Grid_1.tif"},
      {"a\\b c.d", false, true, false, false, "a_b c.d"},
      {"1st", false, false, false, true, "z1st"},
      {"_x", false, false, false, true, "z_x"},
      {"Ab", false, false, false, true, "Ab"},
      // One character stays one character, also when it takes several bytes.
      {"Höhe", true, true, true, false, "H_he"},
      {"é1", true, true, true, true, "z_1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceBadChars(c.text, c.noDot, c.noBackslash, c.noBlank, c.prefixZ), c.expected) << c.text;
  }
}

// The length is only a minimum: 5 is 101 and gets six zeros to reach nine digits, while 1023 needs
// ten digits and keeps them all.
TEST(ConvertLongBinary, PadsOnTheLeftButNeverCuts) {
  struct Case {
    int32_t value, minimumLength;
    std::string expected;
  } cases[] = {
      {5, 9, "000000101"}, {1, 9, "000000001"}, {1023, 9, "1111111111"}, {34, 9, "000100010"}, {6, 0, "110"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertLongBinary(c.value, c.minimumLength), c.expected) << c.value;
}

TEST(BasicTrimAvenue, TrimsTrailingThenLeadingIgnoringCaseAndChangesTheArgument) {
  struct Case {
    std::string text, leading, trailing, expected;
  } cases[] = {
      {"12.", "", ".", "12"},     {"...", "", ".", ""}, {"xAbcX", "X", "x", "Abc"},
      {"12.50", "", "", "12.50"}, {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    // The helper edits its argument, so each row works on a copy, which is then compared as well.
    std::string text = c.text;
    EXPECT_EQ(BasicTrimAvenue(text, c.leading, c.trailing), c.expected) << c.text;
    EXPECT_EQ(text, c.expected);
  }
}

// The sign does not count as a digit: "-123456" gets no comma straight after the minus. Digits
// after the point stay ungrouped.
TEST(InsertCommas, GroupsTheWholePartByThree) {
  struct Case {
    std::string value, expected;
  } cases[] = {
      {"999", "999"},      {"1000", "1,000"},       {"1234567", "1,234,567"}, {"1234567.891", "1,234,567.891"},
      {"-1234", "-1,234"}, {"-123456", "-123,456"}, {"-123", "-123"},         {"+1000", "+1,000"},
      {"0.5", "0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(InsertCommas(c.value), c.expected) << c.value;
  EXPECT_EQ(InsertCommas(1234567), "1,234,567");
  EXPECT_EQ(InsertCommas(int64_t{-9876543210}), "-9,876,543,210");
}

// An empty part between two commas is kept, but a final separator adds no part and a run of blanks
// counts as one separator. A quote shields separators up to its partner; one without a partner, as
// in "user's files", shields the rest of the text.
TEST(ParseString, SplitsTrimsAndGroupsQuotedText) {
  struct Case {
    std::string text;
    char separator;
    std::vector<std::string> expected;
  } cases[] = {
      {"a,,b", ',', {"a", "", "b"}},
      {"a,b,", ',', {"a", "b"}},
      {",a", ',', {"", "a"}},
      {"abc", ',', {"abc"}},
      {" a , b ", ',', {"a", "b"}},
      {"x\\'y\\z'\\w", '\\', {"x", "y\\z", "w"}},
      {"'a b'", ' ', {"'a b'"}},
      {"a  b", ' ', {"a", "b"}},
      {"C:\\user's files\\dem.tif", '\\', {"C:", "user's files\\dem.tif"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> parts;
    ParseString(c.text, parts, c.separator);
    EXPECT_EQ(parts, c.expected) << c.text;
  }
}

TEST(ParseString, LeavesTheArrayAloneWhenThereIsNothingButSeparatorsAndBlanks) {
  for (const std::string text : {"", ",, ,", " "}) {
    std::vector<std::string> parts{"kept"};
    ParseString(text, parts, ',');
    EXPECT_EQ(parts, std::vector<std::string>{"kept"}) << '"' << text << '"';
  }
}

TEST(AfterBeforeSubst, FindTheFirstOccurrenceExactly) {
  EXPECT_EQ(After("a=b=c", "="), "b=c");
  EXPECT_EQ(Before("a=b=c", "="), "a");
  EXPECT_EQ(After("a=b=c", "#"), "");
  EXPECT_EQ(Before("a=b=c", "#"), "");
  EXPECT_EQ(After("aBc", "b"), "");

  EXPECT_EQ(Subst("a.b.c", "."), "abc");
  EXPECT_EQ(Subst("a.b.c", ".", "_"), "a_b_c");
  // The full replacement would be "aXYZc"; the result is cut to the input's three characters.
  EXPECT_EQ(Subst("abc", "b", "XYZ"), "aXY");
  // Removing the inner "ab" leaves a new "ab", which is not searched again.
  EXPECT_EQ(Subst("aabb", "ab"), "ab");
  EXPECT_EQ(Subst("aBc", "b"), "aBc");
}

TEST(EndsWithIgnoringCase, FoldsOnlyAsciiLetters) {
  struct Case {
    const char* text;
    const char* suffix;
    bool expected;
  } cases[] = {
      {"dem.DBF", ".dbf", true},
      {"/data/Out.Gdb", ".gdb", true},
      {"HTTP://x", "http://x", true},
      {"", "", true},
      {"a.shp", "", true},
      {"bf", ".dbf", false},
      {"a.dbx", ".dbf", false},
      {"HÖHE", "höhe", false},
      {"höhe", "höhe", true},
  };
  for (const Case& c : cases) EXPECT_EQ(EndsWithIgnoringCase(c.text, c.suffix), c.expected) << c.text;
}

TEST(EqualsAndContainsIgnoringCase, FoldOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsIgnoringCase("Elev", "eLEV"));
  EXPECT_FALSE(EqualsIgnoringCase("elev", "elev2"));
  EXPECT_FALSE(EqualsIgnoringCase("HÖHE", "höhe"));
  EXPECT_TRUE(ContainsIgnoringCase("Slope_pct", "slope"));
  EXPECT_TRUE(ContainsIgnoringCase("dem_B1", "DEM"));
  EXPECT_TRUE(ContainsIgnoringCase("x_elev [aka dem]", "ELEV [AKA DEM]"));
  EXPECT_FALSE(ContainsIgnoringCase("elev", "elev [aka dem]"));
  EXPECT_TRUE(ContainsIgnoringCase("any", ""));
  EXPECT_FALSE(ContainsIgnoringCase("", "a"));
}

// The comparison is exact: a pi with more digits is a different double and would fail.
TEST(AsRadians, UsesTheFifteenDigitConstant) {
  EXPECT_EQ(AsRadians(180), 3.14159265358979);
  EXPECT_EQ(AsRadians(90), 3.14159265358979 / 2);
  EXPECT_EQ(AsRadians(0), 0.0);
}

}  // namespace
}  // namespace quarnel
