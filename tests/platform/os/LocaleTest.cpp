/*
 * Pins down how numbers and dates become text and back under one fixed set of rules, whatever the
 * locale of the machine. Parsing reports bad text as an empty optional, whereas formatting and
 * integer conversion throw os::Error on an unknown pattern or a value out of range. The last test
 * swaps the process-wide clock for one moved by hand, and must put the real one back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/os/Clock.h"
#include "platform/os/Error.h"
#include "platform/os/Locale.h"

namespace {

// Blanks around the number are allowed, but separators, currency signs, hexadecimal and named
// values are not. A value too small for a double becomes 0, while one too large is refused.
TEST(ParseNumber, AcceptsOnlyThePolicyGrammar) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"5", 5},    {" \t-2.5 ", -2.5}, {"+3", 3},   {".5", 0.5},   {"5.", 5},   {"1e3", 1000}, {"1.5E-2", 0.015},
      {"-0", 0},   {"1e-400", 0},      {"1,5", {}}, {"1,000", {}}, {"$5", {}},  {"0x10", {}},  {"NaN", {}},
      {"Inf", {}}, {"", {}},           {"  ", {}},  {"-", {}},     {"+", {}},   {".", {}},     {"1e", {}},
      {"1e+", {}}, {"1.2.3", {}},      {"5 5", {}}, {"1e999", {}}, {"--1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = os::ParseNumber(c.text);
    // An ASSERT, so that a mismatch ends the test before the expected value is read from an empty
    // optional.
    ASSERT_EQ(v.has_value(), c.value.has_value());
    if (v) {
      EXPECT_DOUBLE_EQ(*v, *c.value);
    }
  }
}

// At fifteen digits 0.1 + 0.2 loses its binary error and prints as 0.3. 123456789012345 just fits,
// while 1e15 needs sixteen digits and turns to an exponent.
TEST(FormatGeneral, FifteenSignificantDigitsAndUpperCaseExponent) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1.5e20, "1.5E+20"},
      {-0.5, "-0.5"},
      {100, "100"},
      {-0.0, "0"},
      {0.1 + 0.2, "0.3"},
      {1e15, "1E+15"},
      {123456789012345.0, "123456789012345"},
      {1.0 / 3, "0.333333333333333"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::FormatGeneral(c.value), c.text) << c.value;
}

// Exact ties go to the even digit, so 2.5 gives 2 and 3.5 gives 4. A # digit appears only when
// needed, which is why 0 can come out as a lone point.
TEST(FormatNumber, FixedPatterns) {
  struct Case {
    double value;
    const char* pattern;
    const char* text;
  } cases[] = {
      {2.5, "0", "2"},
      {3.5, "0", "4"},
      {0.125, "0.000", "0.125"},
      {1.0005, "0.000", "1.000"},  // the binary value is below the tie
      {-0.0001, "0.000", "0.000"},
      {1234567.891, "#,##0", "1,234,568"},
      {-1234.5, "#,##0", "-1,234"},
      {1234.5, "#,##0.00####", "1,234.50"},
      {0.1234567, "#,##0.00####", "0.123457"},
      {0.5, "#.####################", ".5"},
      {2, "#.####################", "2."},
      {0, "#.####################", "."},
      {1.0 / 3, "0.00000000", "0.33333333"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::FormatNumber(c.value, c.pattern), c.text) << c.pattern << " " << c.value;
  try {
    os::FormatNumber(1, "0.0");
    FAIL() << "an unknown pattern must be refused";
  } catch (const os::Error& e) {
    EXPECT_EQ(e.number, os::err::InvalidArgument);
  }
}

TEST(Rounding, HalfToEvenNeverAwayFromZero) {
  struct Case {
    double in;
    double out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {1e300, 1e300}};
  for (const Case& c : cases) EXPECT_EQ(os::RoundHalfEven(c.in), c.out) << c.in;
  EXPECT_DOUBLE_EQ(os::RoundHalfEven(1.25, 1), 1.2);
  EXPECT_DOUBLE_EQ(os::RoundHalfEven(1.35, 1), 1.4);
  // The range is checked after rounding: 2147483647.4 rounds down and fits, while 2147483647.5 is
  // a tie that goes to the even 2147483648 and overflows. NaN counts as overflow too.
  EXPECT_EQ(os::CLng(2147483647.4), 2147483647);
  EXPECT_EQ(os::CInt(-32768.5), -32768);
  for (double bad : {2147483647.5, -2147483649.0, std::nan("")}) {
    try {
      os::CLng(bad);
      FAIL() << bad;
    } catch (const os::Error& e) {
      EXPECT_EQ(e.number, os::err::Overflow);
    }
  }
  EXPECT_THROW(os::CInt(32767.5), os::Error);
}

// Midnight and noon both show as 12. General Date leaves the time out when it is exactly midnight.
TEST(Dates, UsEnglishFormats) {
  const os::DateTime d{2026, 12, 15, 2, 5, 9};
  EXPECT_EQ(os::LongDate(d), "Tuesday, December 15, 2026");
  EXPECT_EQ(os::LongTime(d), "2:05:09 AM");
  EXPECT_EQ(os::ShortDate(d), "12/15/2026");
  struct Case {
    os::DateTime d;
    const char* code;
    const char* text;
  } cases[] = {
      {{2024, 5, 1, 9, 5, 7}, "Long Date", "Wednesday, May 1, 2024"},
      {{2024, 5, 1, 9, 5, 7}, "ttttt", "9:05:07 AM"},
      {{2024, 5, 1, 0, 0, 0}, "Long Time", "12:00:00 AM"},
      {{2024, 5, 1, 12, 30, 0}, "Long Time", "12:30:00 PM"},
      {{2024, 5, 1, 23, 59, 59}, "ttttt", "11:59:59 PM"},
      {{2024, 5, 1, 9, 5, 7}, "ddddd", "5/1/2024"},
      {{2024, 5, 1, 9, 5, 7}, "General Date", "5/1/2024 9:05:07 AM"},
      {{2024, 5, 1, 0, 0, 0}, "General Date", "5/1/2024"},
      {{2000, 2, 29, 0, 0, 1}, "Long Date", "Tuesday, February 29, 2000"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::FormatDate(c.d, c.code), c.text) << c.code;
  EXPECT_THROW(os::FormatDate(d, "yyyy"), os::Error);
}

TEST(Clock, FakeClockMovesOnlyWhenTold) {
  auto fake = std::make_shared<os::FakeClock>(os::DateTime{2024, 12, 31, 23, 59, 58});
  os::SetClock(fake);
  EXPECT_EQ(os::TickCount(), 0);
  // 58 seconds plus 2.5 carries into the new year. Now drops the half second, while TickCount
  // keeps the milliseconds.
  fake->Advance(2500);
  EXPECT_EQ(os::TickCount(), 2500);
  EXPECT_EQ(os::Now(), (os::DateTime{2025, 1, 1, 0, 0, 0}));
  EXPECT_EQ(os::SecondsBetween({2024, 12, 31, 23, 59, 58}, os::Now()), 2);
  EXPECT_EQ(os::SecondsBetween(os::Now(), {2024, 12, 31, 23, 59, 58}), -2);
  // Passing null brings the real clock back; otherwise later tests would stay in the fake year.
  os::SetClock(nullptr);
  EXPECT_GT(os::Now().year, 2000);
}

}  // namespace
