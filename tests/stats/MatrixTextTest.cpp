// The text renderings of a matrix.

#include <gtest/gtest.h>

#include "stats/Matrix_kel.h"
#include "tests/stats/StatsTestSupport.h"

namespace {

using quarnel::DoubleGrid;
using statstest::M;

std::shared_ptr<host::StringArray> Headers(std::vector<std::string> names) {
  auto headers = std::make_shared<host::StringArray>();
  // Inserting at the current count appends, so the headers keep the order of the list.
  for (auto& n : names) headers->Insert(headers->Count(), n);
  return headers;
}

// A bad precision comes back as the returned text itself, in place of the table, so the cases
// compare against this whole string.
const std::string kPrecisionError =
    "Error: Invalid precision value for 'MakeText' method.\rPlease use a numeric value for precision, or skip optional "
    "value entirely...";

class MatrixText : public statstest::WithDriver {};

TEST_F(MatrixText, TablesWithoutHeaders) {
  const struct {
    const char* label;
    DoubleGrid values;
    // A Variant, so that one table can pass numbers, numeric text such as "3", other text and an
    // empty value.
    host::Variant precision;
    // With defaultTitlezzz no title line is printed, while an empty title still gives the line " =
    // ".
    std::string title;
    // Cells are padded on the left to the widest cell of the whole matrix and set three spaces
    // apart. In the first case "-3.0" makes the width 4, so "2.5" follows four spaces.
    std::string want;
  } cases[] = {
      {"title, one decimal", DoubleGrid{{1, 2.5}, {-3, 4}}, 1.0, "M", "M = \r 1.0    2.5\r-3.0    4.0\r\r\n"},
      {"defaults", DoubleGrid{{0.5}, {10}}, -9.0, "defaultTitlezzz", "0.5\r 10\r\r\n"},
      {"empty title", DoubleGrid{{1}}, -9.0, "", " = \r1\r\r\n"},
      {"whole numbers", DoubleGrid{{1.25, 7.8}}, 0.0, "defaultTitlezzz", "1   8\r\r\n"},
      {"2.5 decimals round to 2", DoubleGrid{{1}}, 2.5, "defaultTitlezzz", "1.00\r\r\n"},
      {"3.5 decimals round to 4", DoubleGrid{{1}}, 3.5, "defaultTitlezzz", "1.0000\r\r\n"},
      {"0.3 decimals give a point", DoubleGrid{{2}}, 0.3, "defaultTitlezzz", "2.\r\r\n"},
      {"precision as text", DoubleGrid{{2}}, "3", "defaultTitlezzz", "2.000\r\r\n"},
      {"empty precision", DoubleGrid{{2}}, host::Variant(), "defaultTitlezzz", kPrecisionError},
      {"text precision", DoubleGrid{{2}}, "abc", "defaultTitlezzz", kPrecisionError},
  };
  for (const auto& c : cases) EXPECT_EQ(M(c.values)->MakeText(c.precision, c.title), c.want) << c.label;
  // Without arguments the text must match the "defaults" row, which passes -9.0 and
  // defaultTitlezzz.
  EXPECT_EQ(M(DoubleGrid{{0.5}, {10}})->MakeText(), "0.5\r 10\r\r\n");
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(MatrixText, TablesWithHeaders) {
  // Starts as true, so the check after the first call proves that a success clears it.
  bool error = true;
  EXPECT_EQ(
      M(DoubleGrid{{1, 0.5}, {0.5, 2}})->MakeTextWithHeaders(Headers({"A", "Bcd"}), true, true, error, 2.0, "Cov"),
      "Cov = \r          A    Bcd\r   A   1.00   0.50\r Bcd   0.50   2.00\r\r\n");
  EXPECT_FALSE(error);
  EXPECT_EQ(M(DoubleGrid{{1.5}, {2.25}})
                ->MakeTextWithHeaders(Headers({"x", "yy"}), false, true, error, 3.0, "defaultTitlezzz"),
            "    x   1.500\r   yy   2.250\r\r\n");
  // A long header widens all columns: "Elevation" has 9 characters, so "Slope" and the numbers are
  // padded to 9 as well.
  EXPECT_EQ(M(DoubleGrid{{1, 2}})
                ->MakeTextWithHeaders(Headers({"Elevation", "Slope"}), true, false, error, 2.0, "defaultTitlezzz"),
            "Elevation       Slope\r     1.00        2.00\r\r\n");

  const struct {
    const char* label;
    DoubleGrid values;
    bool columns, rows;
    host::Variant precision;
    std::string want;
    // Not every error text sets the flag: with both header switches off, a bad precision returns
    // its message and false.
    bool error;
  } refusals[] = {
      {"3 headers, 2 columns", DoubleGrid(2, 2), true, false, 2.0, "Number of Headers [3] <> Number of Columns [2]",
       true},
      {"3 headers, 2 rows", DoubleGrid(2, 2), false, true, 2.0, "Number of Headers [3] <> Number of Rows [2]", true},
      {"columns pass, rows fail", DoubleGrid(2, 3), true, true, 2.0, "Number of Headers [3] <> Number of Rows [2]",
       true},
      {"bad precision with headers", DoubleGrid(1, 3), true, false, host::Variant(), kPrecisionError, true},
      {"bad precision, no headers", DoubleGrid(1, 3), false, false, host::Variant(), kPrecisionError, false},
  };
  for (const auto& r : refusals) {
    // Preset to the opposite of the expected value, so a call that leaves the flag untouched
    // fails.
    error = !r.error;
    EXPECT_EQ(M(r.values)->MakeTextWithHeaders(Headers({"a", "b", "c"}), r.columns, r.rows, error, r.precision,
                                               "defaultTitlezzz"),
              r.want)
        << r.label;
    EXPECT_EQ(error, r.error) << r.label;
  }
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(MatrixText, ListLiteral) {
  EXPECT_EQ(M(DoubleGrid{{1, 2}, {3, 4}})->MakeAvenueCode(0.0), "theMatrix = \r  {{1, 2},\r   {3, 4}}\r");
  EXPECT_EQ(M(DoubleGrid{{5}})->MakeAvenueCode(0.0), "theMatrix = \r  {{5}}\r");
  EXPECT_EQ(M(DoubleGrid{{5}})->MakeAvenueCode("x"),
            "Error: Invalid precision value for 'MakeAvenueCode' method.\rPlease use a numeric value for precision, or "
            "skip optional value entirely...");
  // A matrix that was never given an array renders as empty text.
  EXPECT_EQ(quarnel::Matrix_kel().MakeText(), "");
  // The count covers the whole test, including the bad precision above.
  EXPECT_EQ(Reports(), 1u);
}

}  // namespace
