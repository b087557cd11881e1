// The progress meters on screen: each bar's green fill covers the part of
// its trough the job has done, at every step, and every text of a meter
// (the start line, the clock at two-digit hours, the percentages) is whole
// in its box, by the check every form passes.
#include <QImage>
#include <QLabel>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/host/app/ModelessFrame.h"
#include "platform/os/Clock.h"
#include "platform/os/Locale.h"
#include "platform/screen/ScreenUnits.h"
#include "tests/platform/screen/FormOnScreenCheck.h"
#include "tests/platform/screen/ScreenTestSupport.h"
#include "ui/progress/frmKelProgressMeter.h"
#include "ui/progress/frmKelProgressMeterBasic.h"

namespace screentest {
namespace {

constexpr int32_t kSteps = 26;
constexpr int32_t kFullFill = 4125;      // twips: the fill's width when the job is done
const int32_t kChecked[] = {6, 19, 26};  // 23.08 %, 73.08 %, 100 %

class MeterBars : public OnScreen {
 protected:
  void SetUp() override {
    OnScreen::SetUp();
    // The widest texts: a two-digit month, day and hour.
    os::SetClock(std::make_shared<os::FakeClock>(os::DateTime{2026, 12, 17, 22, 4, 49}));
  }
  void TearDown() override {
    os::SetClock(nullptr);
    OnScreen::TearDown();
  }

  template <class Meter>
  std::shared_ptr<Meter> Start() {
    auto meter = forms::MakeForm<Meter>();
    meter->SetSetExpanded(true);
    meter->SetSetAutoClose(false);
    meter->SetShouldContinue(true);
    meter->SetProgBeginTime(os::Now());
    meter->SetProgRecCount(kSteps);
    meter->lblCurrentTime.SetCaption(os::FormatDate(os::Now(), "ttttt"));  // loads the window
    meter->Frame()->SetCaption(" Current Status:");
    meter->Frame()->SetVisible(true);
    meter->cmdDetails.SetVisible(true);
    meter->cmdStop.SetVisible(true);
    driver->SyncAll();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(driver->WindowOf(*meter)));
    return meter;
  }

  // The part of a fill that shows green, in pixels of the window, along the
  // fill's middle row (the trough around it is white in a grey outline). A
  // scaled screen's grab has more pixels than the window: they are counted
  // and given back in the window's.
  double GreenWidth(forms::Form& meter, forms::PictureBox& trough, forms::PictureBox& fill) {
    driver->SyncAll();
    QWidget* window = driver->WindowOf(meter);
    QWidget* troughWidget = driver->WidgetOf(trough);
    QWidget* fillWidget = driver->WidgetOf(fill);
    if (!window || !troughWidget || !fillWidget) return -1;
    const QImage shot = window->grab().toImage();
    const double ratio = shot.devicePixelRatio();
    const QPoint left = troughWidget->mapTo(window, QPoint(0, 0));
    const int y = static_cast<int>((fillWidget->mapTo(window, QPoint(0, 0)).y() + Px(105) / 2.0) * ratio);
    int green = 0;
    for (int x = static_cast<int>(left.x() * ratio); x < (left.x() + troughWidget->width()) * ratio; ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.green() > c.red() + 40 && c.green() > c.blue() + 40) ++green;
    }
    return green / ratio;
  }

  // Each text on the meter whole in its box, nothing over another.
  // scripts/screenshots.sh asks for a picture of the meter at its second step.
  void ExpectWholeTexts(forms::Form& meter, int32_t step) {
    driver->SyncAll();
    for (const std::string& p : ProblemsOnScreen(*driver, meter)) ADD_FAILURE() << "step " << step << ": " << p;
    if (const char* folder = std::getenv("QUARNEL_SCREENS_DIR"); folder && step == kChecked[1])
      driver->WindowOf(meter)->grab().save(
          QString::fromStdString(std::string(folder) + "/" + meter.Name() + "_running.png"));
  }

  static int Px(int32_t twips) { return screen::Px(twips); }
};

TEST_F(MeterBars, TheTwoBarMetersFillsGrowInProportionAndItsTextsStayWhole) {
  auto meter = Start<quarnel::frmKelProgressMeter>();
  ExpectWholeTexts(*meter, 0);
  for (int32_t step : kChecked) {
    bool estimate = true;
    meter->Est_Time_Left(step, "Calculating Mahalanobis Distances...", "Calculating Data...", estimate);
    meter->Est_Time_Left_Short(step, "Extracting values at the points...", kSteps);
    const int expected = static_cast<int>(std::lround(Px(kFullFill) * step / static_cast<double>(kSteps)));
    EXPECT_NEAR(GreenWidth(*meter, meter->pct_barBorder, meter->icnProgressLine), expected, 2) << "step " << step;
    EXPECT_NEAR(GreenWidth(*meter, meter->pct_barBorderShort, meter->icnProgressLineShort), expected, 2)
        << "inner bar, step " << step;
    ExpectWholeTexts(*meter, step);
  }
  EXPECT_EQ(meter->lblPercentDone.Caption(), "(100%)");
  forms::Unload(*meter);
}

TEST_F(MeterBars, TheOneBarMetersFillGrowsInProportionAndItsTextsStayWhole) {
  auto meter = Start<quarnel::frmKelProgressMeterBasic>();
  ExpectWholeTexts(*meter, 0);
  for (int32_t step : kChecked) {
    meter->Est_Time_Left(step, "Pass 1 of 2:  Aligning 'elevation'...", "Calculating Data...");
    const int expected = static_cast<int>(std::lround(Px(kFullFill) * step / static_cast<double>(kSteps)));
    EXPECT_NEAR(GreenWidth(*meter, meter->pct_barBorder, meter->icnProgressLine), expected, 2) << "step " << step;
    ExpectWholeTexts(*meter, step);
  }
  forms::Unload(*meter);
}

}  // namespace
}  // namespace screentest
