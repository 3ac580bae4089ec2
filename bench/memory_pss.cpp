// Proportional set size (PSS, /proc/PID/smaps_rollup) of Lumbrex and every process it started
// (the web and network processes included): with "main" and "settings" open, and in a second run
// with two more bars created the way the bar page creates them. The goal is the second within 15%
// of the first: all trusted views share one web process. Needs a display:
//   scripts/with-display -- build/memory_pss
#include <benchmark/benchmark.h>
#include <signal.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "app_process.hpp"

namespace {
using namespace lumbrex::test;

long pss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
  return 0;
}

std::string comm(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

long total_pss_kb(const AppProcess& app, std::string* breakdown = nullptr) {
  long sum = pss_kb(app.pid());
  std::ostringstream parts;
  parts << "lumbrex " << sum / 1024 << " MB";
  for (pid_t p : app.child_pids()) {
    long kb = pss_kb(p);
    sum += kb;
    parts << ", " << comm(p) << " " << kb / 1024 << " MB";
  }
  if (breakdown) *breakdown = parts.str();
  return sum;
}

// Samples once a second until two readings differ by less than 1% (at most 30 samples).
long settled_pss_kb(const AppProcess& app, std::string* breakdown) {
  long last = total_pss_kb(app, breakdown);
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(1s);  // a sampling interval, not a wait for a condition
    long now = total_pss_kb(app, breakdown);
    bool steady = std::labs(now - last) * 100 < last;
    last = now;
    if (steady) break;
  }
  return last;
}

// A run with main and settings, plus the bars the script creates; its settled PSS in kB.
std::optional<long> measure(const std::vector<std::string>& bars, std::string* breakdown) {
  TempHome home;
  AppProcess app(home);
  std::string script = "await report('loaded-' + lumbrex.currentWindow.label, true);\n";
  script += "if (lumbrex.currentWindow.label !== 'main') return;\n";
  int n = 0;
  for (const auto& label : bars) {
    ++n;
    // As the bar page's new-bar button does: beside this bar, without taking the focus.
    script += "await lumbrex.windows.create('" + label +
              "', { url: 'index.html', title: 'Lumbrex', width: 900, height: 36, "
              "decorations: false, alwaysOnTop: true, resizable: true, focus: false, x: " +
              std::to_string(100 + 36 * n) + ", y: " + std::to_string(100 + 44 * n) + " });\n";
  }
  app.set_eval_script(script, {"main", "settings"});
  if (!app.start()) return std::nullopt;
  bool ready =
      app.wait_for_report("loaded-main", 60s) && app.wait_for_report("loaded-settings", 60s);
  for (const auto& label : bars)
    ready = ready && app.wait_for_log("[" + label + "] bar ready", 60s);
  std::optional<long> pss;
  if (ready) pss = settled_pss_kb(app, breakdown);
  app.send_signal(SIGTERM);
  app.wait_exit();
  return pss;
}

void BM_MemoryWithMoreBars(benchmark::State& state) {
  for (auto _ : state) {
    std::string base_parts, bars_parts;
    auto base = measure({}, &base_parts);
    auto bars = measure({"bar-bench1", "bar-bench2"}, &bars_parts);
    if (!base || !bars) {
      state.SkipWithError("a run did not come up");
      return;
    }
    std::cerr << "main+settings:         " << base_parts << "\n";
    std::cerr << "main+settings+2 bars:  " << bars_parts << "\n";
    state.counters["pss_main_settings_MB"] = *base / 1024.0;
    state.counters["pss_with_2_bars_MB"] = *bars / 1024.0;
    state.counters["growth_pct"] = (*bars - *base) * 100.0 / *base;
  }
}
BENCHMARK(BM_MemoryWithMoreBars)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
