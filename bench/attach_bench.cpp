// attach_below from request to reply, in fill and in keep mode, with the main loop answering
// the work-area question as it does in the program. Each request really moves the window: fill
// alternates between two bars, keep between left and right alignment.
// Run on a display: scripts/with-display -- build/attach_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/placement.hpp"
#include "runtime/main_thread.hpp"
#include "temp_home.hpp"
#include "x11_fixture.hpp"
#include "x11_testwin.hpp"

namespace {

using lumbrex::testing::TestWin;
using Clock = std::chrono::steady_clock;

struct Scene {
  TestWin bar_a{{"--title", "bar a", "--undecorated", "--pos", "100,25", "--size", "900x36"}};
  TestWin bar_b{{"--title", "bar b", "--undecorated", "--pos", "300,120", "--size", "900x36"}};
  TestWin target{{"--title", "target", "--pos", "400,400", "--size", "500x300"}};
  bool ok() const { return bar_a.ok() && bar_b.ok() && target.ok(); }
};
std::unique_ptr<Scene> g_scene;

void report(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["max_ms"] = ms.back();
}

void attach(benchmark::State& state, const char* mode) {
  if (!g_scene->ok()) return state.SkipWithError("windows not ready");
  const bool fill = std::string(mode) == "fill";
  std::vector<double> ms;
  std::size_t n = 0;
  for (auto _ : state) {
    const auto bar = fill && n % 2 ? g_scene->bar_b.id() : g_scene->bar_a.id();
    const char* align = !fill && n % 2 ? "right" : "left";
    ++n;
    auto elapsed = lumbrex::testing::off_main([&] {
      const auto start = Clock::now();
      auto r = lumbrex::platform::attach_below(bar, g_scene->target.id(), mode, align);
      benchmark::DoNotOptimize(r);
      return std::chrono::duration<double>(Clock::now() - start).count();
    });
    state.SetIterationTime(elapsed);
    ms.push_back(elapsed * 1000);
  }
  report(state, std::move(ms));
}

}  // namespace

int main(int argc, char** argv) {
  // The placement logs its read-backs; they go to a throw-away home, not the user's log.
  lumbrex::testing::TempHome home;
  lumbrex::runtime::mark_main_thread();
  lumbrex::runtime::set_main_app_ready();
  g_scene = std::make_unique<Scene>();
  benchmark::RegisterBenchmark("attach_below/fill", attach, "fill")
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(100);
  benchmark::RegisterBenchmark("attach_below/keep", attach, "keep")
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(100);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_scene.reset();
  return 0;
}
