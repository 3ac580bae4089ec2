// From exec to the main page's "[main] bar ready" line in the day log, over 10 starts in one
// HOME (after one start that creates the data directory and page storage). Needs a display:
//   scripts/with-display -- build/startup_time
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <string>

#include "app_process.hpp"

namespace {
using namespace lumbrex::test;

// Milliseconds since local midnight of a log line ("HH:MM:SS.mmm [LEVEL] …").
std::optional<long> line_ms(const std::string& line) {
  int h = 0, m = 0, s = 0, ms = 0;
  if (std::sscanf(line.c_str(), "%2d:%2d:%2d.%3d", &h, &m, &s, &ms) != 4) return std::nullopt;
  return ((h * 60L + m) * 60L + s) * 1000L + ms;
}

long now_ms_of_day() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  return ((local.tm_hour * 60L + local.tm_min) * 60L + local.tm_sec) * 1000L + ms.count();
}

TempHome& home() {
  static TempHome h;
  return h;
}

// One start; the time to the line, in seconds, or none.
std::optional<double> one_start() {
  AppProcess app(home());
  long exec_ms = now_ms_of_day();
  if (!app.start()) return std::nullopt;
  auto line = app.wait_for_log("[main] bar ready", 60s);
  app.send_signal(SIGTERM);
  app.wait_exit();
  if (!line) return std::nullopt;
  auto ready_ms = line_ms(*line);
  if (!ready_ms) return std::nullopt;
  long delta = *ready_ms - exec_ms;
  if (delta < 0) delta += 24L * 3600 * 1000;  // across midnight
  return delta / 1000.0;
}

void BM_StartupToBarReady(benchmark::State& state) {
  if (!one_start()) {  // first start: data directory, page storage, caches
    state.SkipWithError("lumbrex did not reach \"[main] bar ready\"");
    return;
  }
  for (auto _ : state) {
    auto seconds = one_start();
    if (!seconds) {
      state.SkipWithError("lumbrex did not reach \"[main] bar ready\"");
      return;
    }
    state.SetIterationTime(*seconds);
  }
}
BENCHMARK(BM_StartupToBarReady)
    ->Iterations(1)
    ->Repetitions(10)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
