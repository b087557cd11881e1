// Colours, colour ramps, renderers and the status bar's progress values.
#include <gtest/gtest.h>

#include "platform/host/CallLog.h"
#include "platform/host/app/StatusBar.h"
#include "platform/host/render/ColorRamp.h"
#include "platform/host/render/Renderer.h"

namespace {

// Checks the colour, ramp, class list and progress values that drawing and the status bar depend
// on. Ramps are given end colours and a size, and hold colours to read once CreateRamp reports
// success through its argument; a multipart ramp joins parts that were created before it. Indexes
// out of range throw host::Error, while channels and progress positions are clamped instead.
std::shared_ptr<host::RgbColor> Rgb(int r, int g, int b) { return std::make_shared<host::RgbColor>(r, g, b); }

TEST(RgbColor, PacksAndClampsChannels) {
  auto log = std::make_shared<host::CallLog>();
  // The recorder is shared by the whole class and this lambda refers to the local log, so it is
  // reset at the end of the test, before the log goes away.
  host::RgbColor::SetClampRecorder([&](const std::string& text) { log->Record("RgbColor", "Clamp", text); });
  host::RgbColor c(300, -4, 128);
  EXPECT_EQ(c.Red(), 255);
  EXPECT_EQ(c.Green(), 0);
  // Red is the lowest byte and blue the third: 300 becomes 255, -4 becomes 0 and 128 stays, so two
  // clamps are recorded.
  EXPECT_EQ(c.RGB(), 255 + 65536 * 128);
  EXPECT_EQ(log->Count("Clamp"), 2u);
  c.SetRGB(0x123456);
  EXPECT_EQ(c.Red(), 0x56);
  EXPECT_EQ(c.Green(), 0x34);
  EXPECT_EQ(c.Blue(), 0x12);
  host::RgbColor::SetClampRecorder(nullptr);
}

TEST(ColorRamp, AlgorithmicRampInterpolatesAndRoundsHalfToEven) {
  host::AlgorithmicColorRamp ramp;
  ramp.SetFromColor(Rgb(0, 255, 10));
  ramp.SetToColor(Rgb(5, 0, 10));
  ramp.SetSize(3);
  bool ok = false;
  ramp.CreateRamp(ok);
  ASSERT_TRUE(ok);
  // Middle: 2.5 -> 2 and 127.5 -> 128 (ties to even).
  int expected[3][3] = {{0, 255, 10}, {2, 128, 10}, {5, 0, 10}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ramp.Color(i)->Red(), expected[i][0]);
    EXPECT_EQ(ramp.Color(i)->Green(), expected[i][1]);
    EXPECT_EQ(ramp.Color(i)->Blue(), expected[i][2]);
  }
  EXPECT_THROW(ramp.Color(3), host::Error);

  // With one colour there is nothing to interpolate, and the ramp is its from colour.
  ramp.SetSize(1);
  ramp.CreateRamp(ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ramp.Color(0)->RGB(), Rgb(0, 255, 10)->RGB());

  // An algorithm the ramp does not accept is reported through ok, not thrown.
  ramp.SetAlgorithm(1);
  ramp.CreateRamp(ok);
  EXPECT_FALSE(ok);
}

TEST(ColorRamp, MultipartRampConcatenatesCreatedPartsOfMatchingSize) {
  auto part = [](int size, int from, int to) {
    auto r = std::make_shared<host::AlgorithmicColorRamp>();
    r->SetFromColor(Rgb(from, from, from));
    r->SetToColor(Rgb(to, to, to));
    r->SetSize(size);
    return r;
  };
  host::MultipartColorRamp multi;
  auto a = part(2, 0, 100), b = part(3, 200, 250);
  multi.AddRamp(a);
  multi.AddRamp(b);
  multi.SetSize(5);
  // Starts as true so that the false below must come from CreateRamp.
  bool ok = true;
  multi.CreateRamp(ok);
  EXPECT_FALSE(ok) << "parts not created yet";
  a->CreateRamp(ok);
  b->CreateRamp(ok);
  // The part sizes 2 + 3 match the size 5; at 6 the same parts are refused.
  multi.CreateRamp(ok);
  ASSERT_TRUE(ok);
  std::vector<int> reds;
  for (int i = 0; i < 5; ++i) reds.push_back(multi.Color(i)->Red());
  EXPECT_EQ(reds, (std::vector<int>{0, 100, 200, 225, 250}));
  multi.SetSize(6);
  multi.CreateRamp(ok);
  EXPECT_FALSE(ok);
}

TEST(UniqueValueRenderer, SizedListsAreIndexChecked) {
  host::UniqueValueRenderer r;
  r.SetHeadingCount(1);
  r.SetField(0, "Class_Name");
  r.SetClassCount(0, 3);
  r.SetValue(0, 2, "Ridge");
  r.Symbol(0, 2)->SetColor(Rgb(1, 2, 3));
  EXPECT_EQ(r.Value(0, 2), "Ridge");
  EXPECT_THROW(r.Value(0, 3), host::Error);
  EXPECT_THROW(r.Label(1, 0), host::Error);
  // Shrinking to two classes makes index 2 invalid, although a value was stored there.
  r.SetClassCount(0, 2);
  EXPECT_EQ(r.ClassCount(0), 2);
  EXPECT_THROW(r.Value(0, 2), host::Error);
}

TEST(StatusBar, ProgressIsClampedAndEveryCallRecorded) {
  auto log = std::make_shared<host::CallLog>();
  host::StatusBar bar(log);
  bar.ShowProgressBar("Computing", 0, 10, 4, true);
  auto p = bar.ProgressBar();
  EXPECT_TRUE(p->Visible());
  // Three steps of 4 would reach 12, past the maximum of 10.
  bar.StepProgressBar();
  bar.StepProgressBar();
  bar.StepProgressBar();
  EXPECT_EQ(p->Position(), 10);
  p->SetPosition(-5);
  EXPECT_EQ(p->Position(), 0);
  // Pane 1 leaves the text of pane 0 alone, but the history takes both in call order.
  bar.SetMessage(1, "second pane");
  EXPECT_EQ(bar.Message(0), "Computing");
  EXPECT_EQ(bar.History(), (std::vector<std::string>{"Computing", "second pane"}));
  EXPECT_THROW(bar.SetMessage(4, "x"), host::Error);
  bar.HideProgressBar();
  EXPECT_FALSE(p->Visible());
  EXPECT_EQ(log->Count("StepProgressBar"), 3u);
  EXPECT_EQ(log->Entries().back().call, "Hide");
}

}  // namespace
