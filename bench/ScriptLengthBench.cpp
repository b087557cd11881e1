// Reading and playing a dialog script of n actions: both must grow with n,
// not with its square (a script of 300,000 waits once took 25 seconds, the
// parser looking through the whole list at the end of every action).
// Run with --benchmark_filter=Script; the fitted complexity is printed.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/forms/Forms.h"
#include "platform/forms/ScriptedDriver.h"
#include "platform/os/Clock.h"

namespace {

class frmBench : public forms::Form {
 public:
  forms::TextBox txtName{this, "txtName"};
  forms::CommandButton cmdOK{this, "cmdOK"};
  frmBench() : Form("frmBench") {
    cmdOK.Design().Default = true;
    cmdOK.Click = [this] { Hide(); };
  }
};

// n actions on the form (waits and texts set, in turn), then OK.
std::string Script(int64_t n) {
  std::string text = R"({"clock": "fake", "actions": [)";
  for (int64_t i = 0; i < n; ++i)
    text += i % 2 ? R"({"do": "wait", "ms": 1},)" + std::string("\n")
                  : R"({"form": "frmBench", "do": "set", "control": "txtName", "value": "dem"},)" + std::string("\n");
  return text + R"({"form": "frmBench", "do": "press", "control": "cmdOK"}]})";
}

void BM_ScriptRead(benchmark::State& state) {
  const std::string text = Script(state.range(0));
  for (auto _ : state) {
    auto driver = forms::ScriptDriver::FromText(text);
    benchmark::DoNotOptimize(driver->ActionCount());
  }
  os::SetClock(nullptr);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptRead)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ScriptPlay(benchmark::State& state) {
  const std::string text = Script(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto driver = forms::ScriptDriver::FromText(text);
    driver->SetLog([](const std::string&) {});
    forms::SetDriver(driver);
    state.ResumeTiming();
    frmBench form;
    form.Show(1);
    benchmark::DoNotOptimize(driver->Finished());
    forms::Unload(form);
    forms::SetDriver(nullptr);
  }
  os::SetClock(nullptr);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptPlay)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
