// Peak resident memory of the lumbrex process while it downloads and verifies a 256 MiB update
// package from a loopback server, above its resident memory just before. The goal: at most
// 64 MiB more. The package is streamed to disk and hashed as it comes, so the figure should not
// grow with the package. The digest given is wrong on purpose: the program then stays up to be
// read, having done all the work of a real update but the hand-off. Needs a display:
//   scripts/with-display -- build/update_download_rss
#include <benchmark/benchmark.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <string>

#include "app_process.hpp"
#include "http_server.hpp"

namespace {
using namespace lumbrex::test;
constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kPackage = 256 * kBlock;

long status_kb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

void BM_DownloadPeakRss(benchmark::State& state) {
  std::string block(kBlock, 'u');
  for (auto _ : state) {
    TempHome home;
    std::filesystem::create_directories(home.home() / "tmp");
    lumbrex::testing::LoopbackServer server;
    std::atomic<bool> go{false}, asked{false};
    server.routes().Get("/pkg.deb", [&](const httplib::Request&, httplib::Response& res) {
      asked = true;
      // Held back until the idle figure has been read.
      wait_until([&] { return go.load(); }, 60s, 5ms);
      res.set_content_provider(kPackage, "application/octet-stream",
                               [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                 size_t at = offset % kBlock;
                                 return sink.write(block.data() + at,
                                                   std::min(length, kBlock - at));
                               });
    });
    AppProcess app(home);
    app.set_env("TMPDIR", (home.home() / "tmp").string());
    app.set_eval_script(
        "await settle('download', lumbrex.invoke('download_and_apply_update', "
        "{url: '" +
        server.base_url() + "/pkg.deb', sha256: 'wrong'}));");
    // Once the request waits at the server, the program is idle but for it.
    if (!app.start() || !wait_until([&] { return asked.load(); }, 60s)) {
      state.SkipWithError("the page never asked for the package");
      go = true;
      return;
    }
    long idle = status_kb(app.pid(), "VmRSS");
    std::ofstream("/proc/" + std::to_string(app.pid()) + "/clear_refs") << "5";  // peak := now
    go = true;
    auto done = app.wait_for_report("download", 120s);
    long peak = status_kb(app.pid(), "VmHWM");
    if (!done || !(*done).contains("error")) {
      state.SkipWithError("the download did not end in the digest failure");
      return;
    }
    state.counters["idle_MiB"] = idle / 1024.0;
    state.counters["peak_MiB"] = peak / 1024.0;
    state.counters["above_idle_MiB"] = (peak - idle) / 1024.0;
    std::cout << "idle " << idle / 1024 << " MiB, peak while downloading " << peak / 1024
              << " MiB, " << (peak - idle) / 1024 << " MiB above idle\n";
    app.send_signal(SIGTERM);
    app.wait_exit();
  }
}
BENCHMARK(BM_DownloadPeakRss)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
