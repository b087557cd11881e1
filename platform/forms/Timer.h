#pragma once
// Timers on the driver's clock: due timers fire during a pump only, at most
// once per pump, and only while the form is loaded.

#include <cstdint>
#include <functional>

#include "platform/forms/Control.h"

namespace forms {

struct TimerState : ControlState {
  int32_t Interval = 0;  // ms; 0 stops the timer
};

class Timer : public ControlWith<TimerState> {
 public:
  using ControlWith::ControlWith;
  const char* Kind() const override { return "Timer"; }
  bool Focusable() const override { return false; }
  int32_t Interval();
  void SetInterval(int32_t v);  // negative: error 380; restarts the count
  // Enabled is the common property; enabling restarts the count.

  std::function<void()> Timer;

  // Used by the pump: fires when due; true when it fired.
  bool FireIfDue(int64_t nowTick);

 protected:
  void AfterLoad() override;

 private:
  friend class Control;
  void Restart();
  int64_t dueTick_ = 0;
};

}  // namespace forms
