// The classification-scheme texts of the slope-position requests.

#include <gtest/gtest.h>

#include "tools/slope_position/ClassificationScheme.h"

namespace quarnel {
namespace {

// Compares the three-, four- and six-class scheme texts with complete expected strings, so a
// changed blank, bracket or line end fails a test. The expected strings are put together from two
// indents, k5 before a class heading and k13 before its conditions, with CRLF after every line.
// The last test covers the text replacement helper on its own.
const std::string k5(5, ' ');
const std::string k13(13, ' ');

TEST(ClassificationScheme, ThreeClassTextsForTheExamples) {
  const struct {
    std::array<std::string, 3> names;
    // Thresholds print in their short form: 1 without decimals, 1e-05 as 1E-05.
    double a, b;
    // The middle class's TPI line ends in a blank before the CRLF here, but not in the four- and
    // six-class texts.
    std::string expected;
  } cases[] = {
      {{"Canyons", "Slopes", "Ridges"},
       -1,
       1,
       k5 + "Class 1:  Canyons\r\n" + k13 + "TPI <= [-1] units\r\n" + k5 + "Class 2:  Slopes\r\n" + k13 +
           "[-1] units < TPI <= [1] units \r\n" + k5 + "Class 3:  Ridges\r\n" + k13 + "TPI > [1] units\r\n"},
      {{"Valley", "Midslope", "Crest"},
       0.5,
       1.25,
       k5 + "Class 1:  Valley\r\n" + k13 + "TPI <= [0.5] units\r\n" + k5 + "Class 2:  Midslope\r\n" + k13 +
           "[0.5] units < TPI <= [1.25] units \r\n" + k5 + "Class 3:  Crest\r\n" + k13 + "TPI > [1.25] units\r\n"},
      // Names go in before the markers, so a marker in a name shows the threshold.
      {{"Below [A]", "Slopes", "Above [B]"},
       -0.25,
       1e-05,
       k5 + "Class 1:  Below [-0.25]\r\n" + k13 + "TPI <= [-0.25] units\r\n" + k5 + "Class 2:  Slopes\r\n" + k13 +
           "[-0.25] units < TPI <= [1E-05] units \r\n" + k5 + "Class 3:  Above [1E-05]\r\n" + k13 +
           "TPI > [1E-05] units\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildSlope3Scheme(c.names, c.a, c.b), c.expected) << c.names[0];
}

TEST(ClassificationScheme, FourAndSixClassTexts) {
  // The last argument is the slope limit: 6.5 degrees splits the TPI band from -1 to 1 into
  // classes 2 and 3.
  EXPECT_EQ(BuildSlope4Scheme({"Canyons", "Gentle Slopes", "Steep Slopes", "Ridges"}, -1, 1, 6.5),
            k5 + "Class 1:  Canyons\r\n" + k13 + "TPI <= [-1] units\r\n" + k5 + "Class 2:  Gentle Slopes\r\n" + k13 +
                "[-1] units < TPI <= [1] units\r\n" + k13 + "Slope <= [6.5] degrees\r\n" + k5 +
                "Class 3:  Steep Slopes\r\n" + k13 + "[-1] units < TPI <= [1] units\r\n" + k13 +
                "Slope > [6.5] degrees\r\n" + k5 + "Class 4:  Ridges\r\n" + k13 + "TPI > [1] units\r\n");
  // Only the band from -0.5 to 0.5 is split by slope, into classes 3 and 4.
  EXPECT_EQ(BuildSlope6Scheme({"V", "LS", "GS", "SS", "US", "R"}, -2, -0.5, 0.5, 2, 5),
            k5 + "Class 1:  V\r\n" + k13 + "TPI <= [-2] units\r\n" + k5 + "Class 2:  LS\r\n" + k13 +
                "[-2] units < TPI <= [-0.5] units\r\n" + k5 + "Class 3:  GS\r\n" + k13 +
                "[-0.5] units < TPI <= [0.5] units\r\n" + k13 + "Slope <= [5] degrees\r\n" + k5 + "Class 4:  SS\r\n" +
                k13 + "[-0.5] units < TPI <= [0.5] units\r\n" + k13 + "Slope > [5] degrees\r\n" + k5 +
                "Class 5:  US\r\n" + k13 + "[0.5] units < TPI <= [2] units\r\n" + k5 + "Class 6:  R\r\n" + k13 +
                "TPI > [2] units\r\n");
}

TEST(ClassificationScheme, ReplaceAllChangesEveryOccurrenceCaseSensitively) {
  EXPECT_EQ(ReplaceAll("[A] and [A] but not [a]", "[A]", "[1.5]"), "[1.5] and [1.5] but not [a]");
  // Inserted text is not searched again: three letters become six, and the replacement ends.
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  // An empty search text matches everywhere, so the input must come back unchanged.
  EXPECT_EQ(ReplaceAll("text", "", "x"), "text");
}

}  // namespace
}  // namespace quarnel
