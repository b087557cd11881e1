#pragma once
// A small always-on-top window whose clock hands turn continuously while a
// tool is busy, hosted in the host's modeless frame like the progress meters.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/forms/Containers.h"
#include "platform/forms/Form.h"
#include "platform/forms/RichTextBox.h"
#include "platform/forms/Timer.h"

namespace host {
class ModelessFrame;
}

namespace quarnel {

class frmClock : public forms::Form {
 public:
  frmClock();

  // The host frame, created at the first call and not made visible here.
  std::shared_ptr<host::ModelessFrame> Frame();
  // Advances the hands by one tick: the minute hand one degree, the hour
  // hand a twelfth of one.
  void UpdateLines();
  void InitializeStuff();
  int32_t TickCount() const { return tickCount_; }

  forms::RichTextBox rtbReport;
  forms::Timer Timer1;
  forms::Line lineHour;
  forms::Line lineMinute;
  std::array<std::unique_ptr<forms::Line>, 12> hourMarks;  // Line1 .. Line12

 protected:
  void Form_Load() override;
  void Form_Unload(int& cancel) override;

 private:
  void Timer1_Timer();

  int32_t tickCount_ = 0;
  std::shared_ptr<host::ModelessFrame> frame_;
};

}  // namespace quarnel
