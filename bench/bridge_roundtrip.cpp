// One app_version request from a real page to the native side and back, timed in the page:
// 1,000 sequential calls, in 40 batches of 25; the median of the batch means is reported. Needs a
// display:
//   scripts/with-display -- build/bridge_roundtrip
#include <benchmark/benchmark.h>
#include <signal.h>

#include "app_process.hpp"

namespace {
using namespace lumbrex::test;

constexpr int kCalls = 1000;
constexpr int kBatch = 25;

void BM_BridgeRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    TempHome home;
    AppProcess app(home);
    // The page clock ticks in whole milliseconds here, finer than one call, so the calls are
    // timed in batches: the median is that of the batch means.
    app.set_eval_script(R"(
      for (let i = 0; i < 50; i++) await lumbrex.invoke('app_version');  // warm-up
      const batches = [];
      const begin = performance.now();
      for (let b = 0; b < )" +
                        std::to_string(kCalls / kBatch) + R"(; b++) {
        const t0 = performance.now();
        for (let i = 0; i < )" +
                        std::to_string(kBatch) + R"(; i++) {
          if (await lumbrex.invoke('app_version') !== '0.1.80') throw new Error('wrong answer');
        }
        batches.push((performance.now() - t0) / )" +
                        std::to_string(kBatch) + R"();
      }
      const total = performance.now() - begin;
      batches.sort((a, b) => a - b);
      const at = (q) => batches[Math.min(batches.length - 1, Math.floor(q * batches.length))];
      await report('bridge', { median: at(0.5), min: batches[0], max: batches[batches.length - 1],
                               mean: total / )" +
                        std::to_string(kCalls) + R"(, calls: )" + std::to_string(kCalls) + R"( });
    )");
    if (!app.start()) {
      state.SkipWithError("cannot start lumbrex");
      return;
    }
    auto result = app.wait_for_report("bridge", 120s);
    app.send_signal(SIGTERM);
    app.wait_exit();
    if (!result || !result->contains("ok")) {
      state.SkipWithError("no result from the page");
      return;
    }
    const auto& r = (*result)["ok"];
    state.SetIterationTime(r["median"].get<double>() / 1000.0);
    state.counters["median_us"] = r["median"].get<double>() * 1000.0;
    state.counters["mean_us"] = r["mean"].get<double>() * 1000.0;
    state.counters["min_batch_us"] = r["min"].get<double>() * 1000.0;
    state.counters["max_batch_us"] = r["max"].get<double>() * 1000.0;
    state.counters["calls"] = r["calls"].get<double>();
  }
}
BENCHMARK(BM_BridgeRoundTrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
