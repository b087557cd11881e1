// The --verbose echo: new status messages, meter lines at most once per
// interval with the last one held back until the meter ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgressEcho.h"

namespace {

TEST(ProgressEcho, ThrottlesEachMeterAndPrintsItsLastStateWhenItEnds) {
  std::vector<std::string> lines;
  int64_t now = 0;
  app::ProgressEcho echo([&](const std::string& l) { lines.push_back(l); }, [&] { return now; }, 250);
  struct Event {
    int64_t at;
    const char* kind;  // "status", "meter", "other", "end"
    const char* text;
  } events[] = {
      {0, "status", "Calculating TPI..."},
      {0, "status", "Calculating TPI..."},  // unchanged: dropped
      {0, "meter", "Step 1 of 9"},          // the first line of a meter prints
      {100, "meter", "Step 2 of 9"},        // too soon: held back
      {200, "other", "Pass 1"},             // another meter has its own interval
      {260, "meter", "Step 3 of 9"},        // 260 ms after the last printed line
      {300, "meter", "Step 4 of 9"},        // held back ...
      {320, "end", ""},                     // ... and printed as the meter ends
      {330, "meter", "Step 4 of 9"},        // a meter that ended starts afresh
      {340, "status", "Done"},
  };
  for (const Event& e : events) {
    now = e.at;
    const std::string kind = e.kind;
    if (kind == "status") echo.Status(e.text);
    if (kind == "meter") echo.Meter("main", e.text);
    if (kind == "other") echo.Meter("inner", e.text);
    if (kind == "end") echo.MeterEnded("main");
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Calculating TPI...", "Step 1 of 9", "Pass 1", "Step 3 of 9",
                                             "Step 4 of 9", "Step 4 of 9", "Done"}));
}

TEST(ProgressEcho, StepLinesGiveTheShareDone) {
  EXPECT_EQ(app::StepProgressLine(0, 200, 40, "Sampling"), "Progress 40 of 200 (20%): Sampling");
  EXPECT_EQ(app::StepProgressLine(10, 20, 20, ""), "Progress 10 of 10 (100%)");
  EXPECT_EQ(app::StepProgressLine(5, 5, 5, ""), "Progress 0 of 0 (100%)");  // an empty range is done
}

}  // namespace
