// Progress and Stop during an evaluation, as the caller's callback sees
// them: it is called on the caller's thread while the workers are still
// inside a strip, what it throws ends the evaluation (the workers stop at
// their next piece of work) and comes out unchanged; a rasterisation
// stopped so leaves nothing half burnt, and one watched gives the same
// cells as one that is not.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <ogr_geometry.h>

#include "platform/host/engine/Evaluate.h"
#include "platform/host/engine/Progress.h"
#include "platform/host/engine/Rasterize.h"
#include "tests/platform/host/engine/EngineTestSupport.h"

namespace {

using namespace enginetest;

struct Stop {};

// A strip that ends only once the evaluation was stopped, or once the
// caller has heard from the evaluation `released` times: the work of a
// strip that would otherwise freeze its caller.
class WaitingNode final : public Node {
 public:
  WaitingNode(GridSpec g, const std::atomic<int>& heard, int released)
      : Node(g, pixel::Float32, kFloatNoData, 0, {}), heard_(heard), released_(released) {}
  const char* Kind() const override { return "Waiting"; }
  void Compute(EvalContext& ctx, int32_t r0, int32_t r1, Tile& out) const override {
    while (!ctx.Stopped() && heard_ < released_) std::this_thread::yield();
    if (ctx.Stopped()) throw EvaluationStopped{};
    out.Resize(r0, r1, Grid().cols);
    for (size_t k = 0; k < out.valid.size(); ++k) out.values[k] = 1, out.valid[k] = 1;
  }

 private:
  const std::atomic<int>& heard_;
  int released_;
};

TEST(EngineProgress, TheCallerHearsFromTheEvaluationWhileItsWorkersAreInsideAStrip) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> heard{0};
  bool onCaller = true;
  const ProgressScope scope([&](double done) {
    onCaller = onCaller && std::this_thread::get_id() == caller;
    EXPECT_GE(done, 0.0);
    EXPECT_LE(done, 1.0);
    ++heard;
  });
  // No strip finishes before the caller heard from the evaluation three times.
  const Tile t = EvalAll(std::make_shared<WaitingNode>(MakeGrid(6, 64), heard, 3), 3, 8);
  EXPECT_GE(heard.load(), 3);
  EXPECT_TRUE(onCaller);
  EXPECT_EQ(t.values[0], 1.0);
}

TEST(EngineProgress, WhatTheCallbackThrowsStopsTheWorkersAndComesOutOfTheEvaluation) {
  std::atomic<int> heard{0};
  const ProgressScope scope([&](double) {
    if (++heard == 2) throw Stop{};
  });
  // Without the stop the strip would wait for ever.
  EXPECT_THROW(EvalAll(std::make_shared<WaitingNode>(MakeGrid(6, 64), heard, 1000), 3, 8), Stop);
  EXPECT_EQ(heard.load(), 2);
}

// Squares over the whole grid, many of them on every strip.
std::vector<BurnFeature> Squares(int count) {
  std::vector<BurnFeature> features;
  for (int i = 0; i < count; ++i) {
    OGRPolygon p;
    OGRLinearRing ring;
    const double x = (i * 37) % 95, y = (i * 53) % 95;
    for (auto [dx, dy] : {std::pair{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}}) ring.addPoint(x + dx, y + dy);
    p.addRing(&ring);
    BurnFeature b;
    b.oid = i;
    b.value = i;
    b.wkb.resize(p.WkbSize());
    p.exportToWkb(wkbNDR, reinterpret_cast<unsigned char*>(b.wkb.data()));
    features.push_back(std::move(b));
  }
  return features;
}

TEST(EngineProgress, ARasterisationStoppedOnTheCallersThreadEndsAtTheNextFeatureAndOneWatchedBurnsTheSameCells) {
  GridSpec g = MakeGrid(100, 100, 1, 1);
  g.XMin = 0;
  g.YMax = 100;
  const Tile plain = EvalAll(MakeRasterize(g, Squares(400), pixel::Int32), 1, 100);
  {
    int heard = 0;
    const ProgressScope scope([&](double) { ++heard; });
    const Tile watched = EvalAll(MakeRasterize(g, Squares(400), pixel::Int32), 1, 100);
    EXPECT_EQ(watched.values, plain.values);
    EXPECT_EQ(watched.valid, plain.valid);
    EXPECT_GE(heard, 1);
  }
  // One worker: GDAL's rasteriser runs on the caller's thread, and the
  // callback's Stop comes out of it at the first feature.
  int heard = 0;
  const ProgressScope scope([&](double) {
    ++heard;
    throw Stop{};
  });
  EXPECT_THROW(EvalAll(MakeRasterize(g, Squares(400), pixel::Int32), 1, 100), Stop);
  EXPECT_EQ(heard, 1);
}

}  // namespace
