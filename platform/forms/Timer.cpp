/*
 * Turns an interval into a due tick and fires once that tick is reached.
 */
#include "platform/forms/Timer.h"

#include "platform/forms/Form.h"
#include "platform/forms/FormsInternal.h"
#include "platform/os/Clock.h"

namespace forms {

int32_t Timer::Interval() { return S().Interval; }

void Timer::SetInterval(int32_t v) {
  if (v < 0) detail::Raise(os::err::InvalidPropertyValue, Kind());
  S().Interval = v;
  Restart();
}

void Timer::Restart() { dueTick_ = os::TickCount() + state_.Interval; }

void Timer::AfterLoad() { Restart(); }

bool Timer::FireIfDue(int64_t nowTick) {
  if (!Parent().IsLoaded() || !state_.Enabled || state_.Interval <= 0 || nowTick < dueTick_) return false;
  // Set before firing so that a handler changing Interval has the last word. Counting from now
  // drops missed periods: interval 100, due 1000, pumped at 1350, next 1450.
  dueTick_ = nowTick + state_.Interval;
  Fire("Timer", this->Timer);
  return true;
}

}  // namespace forms
