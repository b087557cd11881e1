/*
 * Checks how a run's duration is put into words, first from a bare count of seconds, then inside
 * whole report blocks built from a start and an end moment. The block tests share one start moment
 * and spell out the expected text with its line ends and spacing, so a change in wording shows up
 * here.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/ElapsedTime.h"
#include "platform/os/Clock.h"

namespace quarnel {
namespace {

// Hour, minute and second are single digits, so the expected texts show the hour unpadded and the
// other two padded: 9:05:07 AM.
const os::DateTime kStart{2024, 5, 1, 9, 5, 7};

TEST(ElapsedText, ListsFromTheLargestNonzeroPartDownToTheSeconds) {
  struct Case {
    int64_t seconds;
    std::string text;
  } cases[] = {
      {0, "0 seconds..."},
      {1, "1 second..."},
      {3, "3 seconds..."},
      {60, "1 minute, 0 seconds..."},
      {125, "2 minutes, 5 seconds..."},
      {3600, "1 hour, 0 minutes, 0 seconds..."},
      {7322, "2 hours, 2 minutes, 2 seconds..."},
      {86400, "1 day, 0 hours, 0 minutes, 0 seconds..."},
      {90061, "1 day, 1 hour, 1 minute, 1 second..."},
      {2 * 86400 + 59, "2 days, 0 hours, 0 minutes, 59 seconds..."},
      {-30, "0 seconds..."},  // a clock set back mid-run
  };
  for (const Case& c : cases) EXPECT_EQ(ElapsedText(c.seconds), c.text) << c.seconds;
}

TEST(ReturnTimeElapsed, BuildsThePlainBlockFromAFixedClock) {
  // The moments a run reads from the clock, moved by a fake clock.
  auto clock = std::make_shared<os::FakeClock>(kStart);
  os::SetClock(clock);
  const os::DateTime began = os::Now();
  // The step is in milliseconds: 125 seconds turn 9:05:07 into 9:07:12.
  clock->Advance(125'000);
  const os::DateTime completed = os::Now();
  // Both moments are already read; a fake clock left in place would still be set for later tests.
  os::SetClock(nullptr);

  EXPECT_EQ(ReturnTimeElapsed(began, completed),
            "Analysis Began: Wednesday, May 1, 2024;  9:05:07 AM\r\n"
            "Analysis Complete: Wednesday, May 1, 2024;  9:07:12 AM\r\n"
            "Time Elapsed: 2 minutes, 5 seconds...\r\n\r\n");
}

TEST(ReturnTimeElapsed, CrossesMidnightAndDays) {
  // 25 hours, 1 minute and 1 second after the start, 90061 seconds in all.
  const os::DateTime completed{2024, 5, 2, 10, 6, 8};
  EXPECT_EQ(ReturnTimeElapsed(kStart, completed),
            "Analysis Began: Wednesday, May 1, 2024;  9:05:07 AM\r\n"
            "Analysis Complete: Thursday, May 2, 2024;  10:06:08 AM\r\n"
            "Time Elapsed: 1 day, 1 hour, 1 minute, 1 second...\r\n\r\n");
}

TEST(ReturnTimeElapsedRTF, IsAFragmentWithDoubledFontSize) {
  const os::DateTime completed{2024, 5, 1, 9, 7, 12};
  EXPECT_EQ(ReturnTimeElapsedRTF(kStart, completed, 7),
            "\\b\\fs14 Analysis Began:\\b0\\i    Wednesday, May 1, 2024 at 9:05:07 AM\\par\r\n"
            "\\b\\i0 Analysis Complete:\\b0\\i    Wednesday, May 1, 2024 at 9:07:12 AM\\par\r\n"
            "\\b\\i0 Time Elapsed:\\b0\\i    2 minutes, 5 seconds...\\par\r\n");
  // RTF counts font sizes in half points, so size 10 comes out as fs20.
  EXPECT_EQ(ReturnTimeElapsedRTF(kStart, kStart, 10).substr(0, 8), "\\b\\fs20 ");
}

}  // namespace
}  // namespace quarnel
