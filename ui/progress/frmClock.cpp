/*
 * Draws a small clock face from line controls and turns its two hands a little at each timer tick,
 * as a sign that work goes on. The constructor lays out the face, Form_Load places the window,
 * creates its frame and restarts the count, and from then on Timer1_Timer calls UpdateLines. The
 * hands' position depends on tickCount_ alone, not on the time of day.
 */
#include "ui/progress/frmClock.h"

#include <functional>
#include <string>

#include "common/ErrorHandling.h"
#include "platform/forms/DoEvents.h"
#include "platform/host/app/ModelessFrame.h"
#include "platform/os/Locale.h"
#include "ui/DialogSupport.h"
#include "ui/progress/ClockHands.h"

namespace quarnel {

namespace {

constexpr const char* kClockSource = "frmClock";
// The hands turn about this point, and the coordinates in kMarks are laid out around it.
constexpr int32_t kCentreX = 3045;
constexpr int32_t kCentreY = 540;

// One stroke of the dial, from its inner end to its outer end.
struct Mark {
  int32_t x1, y1, x2, y2;
};
// From 5 o'clock counter-clockwise to 6 o'clock, as Line1 .. Line12.
constexpr Mark kMarks[12] = {
    {3240, 870, 3270, 922}, {3390, 735, 3442, 765}, {3420, 540, 3510, 540}, {3390, 345, 3442, 315},
    {3240, 202, 3270, 150}, {3045, 165, 3045, 75},  {2850, 202, 2820, 150}, {2707, 345, 2655, 315},
    {2670, 540, 2580, 540}, {2707, 735, 2655, 765}, {2850, 870, 2820, 922}, {3045, 915, 3045, 1005},
};

void DesignLine(forms::Line& line, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int width, int32_t colour) {
  auto& d = line.Design();
  d.X1 = x1;
  d.Y1 = y1;
  d.X2 = x2;
  d.Y2 = y2;
  d.BorderWidth = width;
  d.BorderColor = colour;
}

// The hands skip a statement that fails and go on with the next.
void Try(const std::function<void()>& statement) {
  try {
    statement();
  } catch (...) {
  }
}

}  // namespace

frmClock::frmClock()
    : forms::Form("frmClock"),
      rtbReport(this, "rtbReport"),
      Timer1(this, "Timer1"),
      lineHour(this, "lineHour"),
      lineMinute(this, "lineMinute") {
  auto& f = Design();
  f.Caption = " Tool Working:";
  f.BorderStyle = 1;
  f.MinButton = false;
  f.MaxButton = false;
  f.Width = 3690;
  f.Height = 1065;
  DesignBox(rtbReport.Design(), -15, -15, 2475, 1095);
  Timer1.Design().Interval = 50;
  const int32_t green = forms::RGB(0, 128, 0);
  // The starting hands have the lengths UpdateLines uses: 3265 - 3045 = 220 for the hour hand, and
  // 540 - 210 = 330 for the minute hand below. Change them in both places.
  DesignLine(lineHour, kCentreX, kCentreY, 3265, 540, 2, green);
  DesignLine(lineMinute, kCentreX, kCentreY, 3045, 210, 2, green);
  for (size_t i = 0; i < 12; ++i) {
    hourMarks[i] = std::make_unique<forms::Line>(this, "Line" + std::to_string(i + 1));
    const Mark& m = kMarks[i];
    // Indexes 2, 5, 8 and 11 are the strokes at 3, 12, 9 and 6 o'clock, drawn twice as thick.
    const bool quarter = (i == 2 || i == 5 || i == 8 || i == 11);
    DesignLine(*hourMarks[i], m.x1, m.y1, m.x2, m.y2, quarter ? 2 : 1, forms::vbWindowText);
  }
  Timer1.Timer = [this] { Timer1_Timer(); };
}

// Returns null after a reported failure, so callers have to test the result. Once Form_Unload has
// dropped the frame, the next call builds a new one.
std::shared_ptr<host::ModelessFrame> frmClock::Frame() {
  try {
    if (!frame_) {
      frame_ = std::make_shared<host::ModelessFrame>();
      // The meter owns its frame; the frame refers to the meter without
      // owning it, so dropping the meter unloads it and takes the frame along.
      frame_->Create(std::shared_ptr<forms::Form>(std::shared_ptr<forms::Form>(), this));
      frame_->SetCaption(" Tool Working:");
    }
    return frame_;
  } catch (...) {
    HandleProcedureError(true, "Frame", kClockSource);
    return nullptr;
  }
}

void frmClock::UpdateLines() {
  int32_t minuteX = 0, minuteY = 0, hourX = 0, hourY = 0;
  Try([&] { ++tickCount_; });
  // The count is not wrapped at 360, so the angles keep growing. After 360 ticks the minute hand
  // has made a full turn and the hour hand has moved 30 degrees.
  const double minuteAzimuth = tickCount_;
  const double hourAzimuth = tickCount_ / 12.0;
  Try([&] { CalcEndCoords(kCentreX, kCentreY, 330, minuteAzimuth, minuteX, minuteY); });
  Try([&] { CalcEndCoords(kCentreX, kCentreY, 220, hourAzimuth, hourX, hourY); });
  Try([&] { lineMinute.SetX2(minuteX); });
  Try([&] { lineMinute.SetY2(minuteY); });
  Try([&] { lineHour.SetX2(hourX); });
  Try([&] { lineHour.SetY2(hourY); });
  Try([] { forms::DoEvents(); });
  Try([this] { Refresh(); });
}

void frmClock::InitializeStuff() {
  try {
    Refresh();
    forms::DoEvents();
    SetFocus();
    forms::DoEvents();
  } catch (...) {
    HandleProcedureError(false, "InitializeStuff", kClockSource);
  }
}

void frmClock::Form_Load() {
  try {
    SetTopmost(true);
    // Puts the window's centre three quarters across the screen and a quarter down. On a screen
    // 20480 wide, a window of 3690 starts at 15360 - 1845 = 13515.
    SetLeft(os::CLng(forms::Screen::Width() * 3.0 / 4.0 - Width() / 2.0));
    SetTop(os::CLng(forms::Screen::Height() / 4.0 - Height() / 2.0));
    Frame();
    forms::DoEvents();
    // Reset before the first UpdateLines, so a window loaded again starts from tick 1.
    tickCount_ = 0;
    UpdateLines();
  } catch (...) {
    HandleProcedureError(true, "Form_Load", kClockSource);
  }
}

void frmClock::Timer1_Timer() {
  try {
    UpdateLines();
  } catch (...) {
    HandleProcedureError(true, "Timer1_Timer", kClockSource);
  }
}

void frmClock::Form_Unload(int& cancel) {
  (void)cancel;
  try {
    // Gives up the form's own reference; the frame goes with it unless a caller still holds the
    // pointer from Frame().
    frame_.reset();
  } catch (...) {
    HandleProcedureError(true, "Form_Unload", kClockSource);
  }
}

}  // namespace quarnel
