// The window list with 10, 50 and 200 windows of another process: from the window model while
// nothing changes (the common case: one round trip), read afresh (what the model does after a
// change), and the same fields read one request at a time with Xlib. Run on a display:
// scripts/with-display -- build/list_windows_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <set>

#include "platform/windows.hpp"
#include "platform/x11/window_model.hpp"
#include "x11_testwin.hpp"
#include "xlib_reader.hpp"

namespace {

using lumbrex::testing::TestWin;

// One set of windows at a time: the readers of one size run against the same windows.
std::unique_ptr<TestWin> g_windows;
int g_count = 0;

bool ensure_windows(int count) {
  if (g_count == count && g_windows && g_windows->ok()) return true;
  g_windows.reset();
  g_windows = std::make_unique<TestWin>(std::vector<std::string>{
      "--title", "bench", "--size", "120x80", "--count", std::to_string(count)});
  g_count = count;
  if (!g_windows->ok()) return false;
  // Both readers must see the same windows, or the comparison means nothing.
  std::set<std::int64_t> ours, theirs;
  for (const auto& w : lumbrex::platform::list_windows_main()) ours.insert(w.hwnd);
  lumbrex::bench::XlibReader xlib;
  for (const auto& w : xlib.list()) theirs.insert(w.hwnd);
  if (ours != theirs || static_cast<int>(ours.size()) != count) {
    std::fprintf(stderr, "readers disagree: %zu vs %zu windows (want %d)\n", ours.size(),
                 theirs.size(), count);
    return false;
  }
  return true;
}

void list_windows_main(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  if (!ensure_windows(count)) return state.SkipWithError("windows not ready");
  for (auto _ : state) benchmark::DoNotOptimize(lumbrex::platform::list_windows_main());
  state.counters["us_per_window"] =
      benchmark::Counter(static_cast<double>(count) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void list_windows_fresh(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  if (!ensure_windows(count)) return state.SkipWithError("windows not ready");
  for (auto _ : state) benchmark::DoNotOptimize(lumbrex::platform::list_windows_fresh());
  state.counters["us_per_window"] =
      benchmark::Counter(static_cast<double>(count) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void xlib_one_at_a_time(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  if (!ensure_windows(count)) return state.SkipWithError("windows not ready");
  lumbrex::bench::XlibReader xlib;
  if (!xlib.ok()) return state.SkipWithError("no display");
  for (auto _ : state) benchmark::DoNotOptimize(xlib.list());
  state.counters["us_per_window"] =
      benchmark::Counter(static_cast<double>(count) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  for (int count : {10, 50, 200}) {
    benchmark::RegisterBenchmark("list_windows_main", list_windows_main)
        ->Arg(count)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("list_windows_fresh", list_windows_fresh)
        ->Arg(count)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("xlib_one_at_a_time", xlib_one_at_a_time)
        ->Arg(count)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_windows.reset();
  return 0;
}
