/*
 * Routes the free functions Now and TickCount through one replaceable clock, so callers follow
 * whichever is installed. The fake clock derives its time of day from its tick count.
 */
#include "platform/os/Clock.h"

#include <chrono>
#include <ctime>

namespace os {

DateTime SystemClock::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t SystemClock::TickCount() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

FakeClock::FakeClock() : start_(SystemClock().Now()) {}
FakeClock::FakeClock(const DateTime& start) : start_(start) {}

// Set at tick 500 and read at tick 2700, this adds 2200 / 1000 = 2 whole seconds to start_.
DateTime FakeClock::Now() { return AddSeconds(start_, (tick_ - startTick_) / 1000); }
int64_t FakeClock::TickCount() { return tick_; }

void FakeClock::Set(const DateTime& now) {
  start_ = now;
  startTick_ = tick_;
}

void FakeClock::Advance(int64_t ms) {
  // Zero and negative steps are ignored, so the tick count cannot go back.
  if (ms > 0) tick_ += ms;
}

namespace {
std::shared_ptr<Clock>& CurrentClockSlot() {
  static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}
}  // namespace

void SetClock(std::shared_ptr<Clock> clock) {
  CurrentClockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}
std::shared_ptr<Clock> CurrentClock() { return CurrentClockSlot(); }
DateTime Now() { return CurrentClockSlot()->Now(); }
int64_t TickCount() { return CurrentClockSlot()->TickCount(); }

}  // namespace os
