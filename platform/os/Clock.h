#pragma once
// The clock every timer, elapsed time and report date reads. Tests and the
// scripted driver install a fake one that moves only when told.

#include <cstdint>
#include <memory>

#include "platform/os/DateTime.h"

namespace os {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;       // local time, whole seconds
  virtual int64_t TickCount() = 0;  // milliseconds, monotonic
};

class SystemClock : public Clock {
 public:
  DateTime Now() override;
  int64_t TickCount() override;
};

class FakeClock : public Clock {
 public:
  FakeClock();  // starts at the system's current time, tick count 0
  explicit FakeClock(const DateTime& start);
  DateTime Now() override;
  int64_t TickCount() override;
  void Set(const DateTime& now);
  void Advance(int64_t ms);

 private:
  DateTime start_;
  int64_t startTick_ = 0;  // tick count at which start_ was set
  int64_t tick_ = 0;
};

// The current clock (a SystemClock until one is set); a null argument restores it.
void SetClock(std::shared_ptr<Clock> clock);
std::shared_ptr<Clock> CurrentClock();
DateTime Now();
int64_t TickCount();

}  // namespace os
