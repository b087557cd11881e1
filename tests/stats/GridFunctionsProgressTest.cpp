// The samplers with the two-bar meter: same values as the plain ones, the
// step counter and meter updates, and Stop.

#include <gtest/gtest.h>

#include "platform/forms/Form.h"
#include "platform/host/data/Geometry.h"
#include "platform/host/data/Workspace.h"
#include "platform/host/data/raster/Raster.h"
#include "platform/host/data/raster/RasterDataset.h"
#include "platform/host/data/workspace/WorkspaceFactory.h"
#include "shell/clsExtension.h"
#include "stats/GridFunctions.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/stats/StatsTestSupport.h"
#include "ui/progress/frmKelProgressMeter.h"

namespace {

using namespace quarnel;

// Runs the samplers that take a progress meter beside their plain counterparts on one small raster
// and compares values, step counter, last meter position and cancel outputs. SetUp writes a 4 x 3
// GeoTIFF, opens it and places 50 points on it; Call passes both to a sampler together with
// whatever meter form extension_ holds at that moment. The counter and the last position belong to
// the test and go in by reference, so consecutive calls continue one count. A test that wants a
// meter has to set it on extension_ before its first Call.
class SamplingWithMeter : public statstest::WithDriver {
 protected:
  void SetUp() override {
    WithDriver::SetUp();
    fixtures::RasterSpec spec;
    spec.width = 4;
    spec.height = 3;
    spec.geotransform = {100, 10, 0, 230, 0, -10};
    fixtures::WriteFloatTiff(dir_ / "r.tif", spec, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    auto ws = host::Query<host::RasterWorkspace>(host::RasterFolderWorkspaceFactory().OpenFromFile(dir_.path()));
    raster_ = ws->OpenRasterDataset("r.tif")->CreateDefaultRaster();
    points_ = std::make_shared<host::PointCollection>();
    // x runs from 100.5 to 139.5 and y from 201 to 229, so the points stay inside the extent (100,
    // 200) - (140, 230); those near the border still give Null in the bilinear sampler.
    for (int i = 0; i < 50; ++i) points_->AddPoint(host::Point(100.5 + (i % 40), 201 + (i % 29)));
  }

  using Sampler = decltype(&CellValues2_Mahal);
  struct Run {
    std::shared_ptr<host::VariantArray> values;
    bool cancelled = false;
    // A sentinel: a sampler that writes a report without having been stopped is noticed.
    std::string report = "untouched";
  };
  Run Call(Sampler sampler, int32_t& counter, int32_t total, double& last) {
    Run run;
    // The 3 near the end of the arguments comes back in the cancel report as "Step 3".
    run.values = sampler(points_, raster_, extension_.ProgressMeterForm().get(), counter, total, last, run.cancelled,
                         run.report, nullptr, nullptr, os::Now(), 3, 0);
    return run;
  }

  fixtures::TempDir dir_;
  std::shared_ptr<host::Raster> raster_;
  std::shared_ptr<host::PointCollection> points_;
  clsExtension extension_;
};

// Two of the metered samplers return exact cell values and share CellValues2 as their reference;
// the interpolating one has its own.
const struct {
  const char* name;
  decltype(&CellValues2_Mahal) withMeter;
  decltype(&CellValues2) plain;
} kSamplers[] = {
    {"CellValues2_Mahal", &CellValues2_Mahal, &CellValues2},
    {"CellValues_Mahal", &CellValues_Mahal, &CellValues2},
    {"CellValues4CellInterp_Mahal", &CellValues4CellInterp_Mahal, &CellValues4CellInterp},
};

TEST_F(SamplingWithMeter, WithoutAMeterTheyAreThePlainSamplers) {
  for (const auto& s : kSamplers) {
    // Starting at 7 and -10 rather than 0 shows that the sampler neither advances nor resets them
    // without a meter.
    int32_t counter = 7;
    double last = -10;
    const Run run = Call(s.withMeter, counter, 100, last);
    ASSERT_TRUE(run.values) << s.name;
    EXPECT_EQ(run.values->Elements(), s.plain(points_, raster_, 0)->Elements()) << s.name;
    EXPECT_EQ(counter, 7);
    EXPECT_EQ(last, -10);
    EXPECT_FALSE(run.cancelled);
    EXPECT_EQ(run.report, "untouched");
  }
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(SamplingWithMeter, CountsStepsAndStops) {
  auto meter = forms::MakeForm<frmKelProgressMeter>();
  extension_.SetProgressMeterForm(meter);
  for (const auto& s : kSamplers) {
    meter->SetShouldContinue(true);
    int32_t counter = 0;
    double last = -10;
    // Two runs of 50 points share a total of 100, so the counter ends at 100 and the last position
    // at 100 / 100 = 1.0. A sampler that reset the counter would end at 50.
    const Run first = Call(s.withMeter, counter, 100, last);
    const Run second = Call(s.withMeter, counter, 100, last);
    ASSERT_TRUE(first.values && second.values) << s.name;
    EXPECT_EQ(first.values->Elements(), s.plain(points_, raster_, 0)->Elements()) << s.name;
    EXPECT_EQ(counter, 100) << s.name;
    EXPECT_EQ(last, 1.0) << s.name;

    meter->SetShouldContinue(false);  // Stop was pressed
    counter = 0;
    last = -10;
    const Run stopped = Call(s.withMeter, counter, 100, last);
    EXPECT_FALSE(stopped.values) << s.name;
    EXPECT_TRUE(stopped.cancelled) << s.name;
    // The stop takes effect after one counted step of the 50, and no partial values are returned.
    EXPECT_EQ(counter, 1) << s.name;
    // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
    // text after the prefix is left open.
    EXPECT_EQ(stopped.report.rfind("-----------------------------------------\\par\r\n"
                                   "NOTE:  Exited Function Prematurely at Step 3\\par\r\n"
                                   "-----------------------------------------\\par\r\n\\pard\\qc ",
                                   0),
              0u)
        << stopped.report;
    EXPECT_EQ(stopped.report.back(), '}');
    EXPECT_EQ(meter->cmdStop.Caption(), "Close");
  }
  // A step total of 0 while a meter runs is a reported error.
  meter->SetShouldContinue(true);
  int32_t counter = 0;
  double last = -10;
  EXPECT_FALSE(Call(&CellValues2_Mahal, counter, 0, last).values);
  // The count covers the whole test, so the three stopped runs above added nothing to it.
  EXPECT_EQ(Reports(), 1u);
}

}  // namespace
