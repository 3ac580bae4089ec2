// Other applications' windows coming and going while the platform layer lists, places, closes
// and minimises them from several threads at once, as bars and their workers do in a long
// session. Nothing may crash or trip a sanitizer (make test-asan runs this under ASan and UBSan),
// every close check must finish, and memory must level off once warmed up.
//
// LUMBREX_CHURN_SECONDS sets how long the churn lasts (default 3); at least kMinWindows windows
// are created and destroyed however short it is.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/control.hpp"
#include "platform/placement.hpp"
#include "platform/windows.hpp"
#include "x11_fixture.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMinWindows = 200;
constexpr int kWorkers = 4;
constexpr std::size_t kLiveClients = 4;  // testwin processes alive at once
// Growth allowed between the warmed-up figure and the end. Generous: a steady run moves by a few
// MiB either way, while a leak of some kilobytes per operation passes it within the minute that
// make test-asan gives the churn. Unreachable leaks of any size are LeakSanitizer's to find.
constexpr long kGrowthBoundKib = 48 * 1024;

std::chrono::seconds churn_time() {
  const char* env = std::getenv("LUMBREX_CHURN_SECONDS");
  const int s = env ? std::atoi(env) : 0;
  return std::chrono::seconds(s > 0 ? s : 3);
}

long rss_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// The ids the workers aim at: the latest windows made, live or already gone (acting on a window
// that has just vanished is much of the point).
class Targets {
 public:
  void add(const std::vector<std::int64_t>& ids) {
    std::lock_guard lock(mu_);
    for (std::int64_t id : ids) {
      ids_.push_back(id);
      if (ids_.size() > 48) ids_.pop_front();
    }
  }
  std::int64_t pick(std::mt19937& rng) {
    std::lock_guard lock(mu_);
    if (ids_.empty()) return 0;
    return ids_[std::uniform_int_distribution<std::size_t>(0, ids_.size() - 1)(rng)];
  }

 private:
  std::mutex mu_;
  std::deque<std::int64_t> ids_;
};

struct Shared {
  std::int64_t bar = 0;
  Targets targets;
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
  std::atomic<long> operations{0};
  std::atomic<long> closes_sent{0};
};

void work(Shared& s, unsigned seed) {
  std::mt19937 rng(seed);
  const char* const modes[] = {"fill", "keep"};
  const char* const aligns[] = {"left", "center", "right"};
  while (!s.stop) {
    const std::int64_t id = s.targets.pick(rng);
    const char* mode = modes[rng() % 2];
    const char* align = aligns[rng() % 3];
    switch (rng() % 5) {
      case 0:
        (void)platform::list_windows();
        break;
      case 1:
        (void)platform::attach_below(s.bar, id, mode, align);
        break;
      case 2:
        (void)platform::follow_below(s.bar, id, mode, align);
        break;
      case 3:
        if (platform::close_window(id).ok()) ++s.closes_sent;
        break;
      default:
        platform::minimize_window(id);
        break;
    }
    ++s.operations;
  }
  --s.running;
}

// Options that take the layer down its different paths: minimised, maximised, without a frame,
// without the close protocol. The windows ignore a close request: the server hands a gone
// client's ids to the next one, so a close meant for a vanished window may reach a new one
// before it is managed, which TestWin would take for a broken display. They vanish when their
// client ends instead, at a moment nobody chose.
std::vector<std::string> client_args(std::mt19937& rng, int count) {
  std::vector<std::string> args = {
      "--title",
      "churn",
      "--count",
      std::to_string(count),
      "--refuse-close",
      "--pos",
      std::to_string(rng() % 1200) + "," + std::to_string(100 + rng() % 600),
      "--size",
      std::to_string(80 + rng() % 600) + "x" + std::to_string(60 + rng() % 400)};
  switch (rng() % 5) {
    case 0:
      args.push_back("--iconic");
      break;
    case 1:
      args.insert(args.end(), {"--state", "maximized"});
      break;
    case 2:
      args.push_back("--no-delete");
      break;
    case 3:
      args.push_back("--undecorated");
      break;
    default:
      break;
  }
  return args;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Churn : public X11Test {};

TEST_F(Churn, WindowsComeAndGoWhileEveryOperationRunsOnThemFromSeveralThreads) {
  TestWin bar({"--title", "bar", "--undecorated", "--state", "above", "--pos", "100,25", "--size",
               "900x36"});
  ASSERT_TRUE(bar.ok());
  Shared s;
  s.bar = bar.id();
  s.running = kWorkers;
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < kWorkers; ++i) workers.emplace_back(work, std::ref(s), i + 1);

  // The main thread makes and ends the windows, lists them itself and serves the workers'
  // requests for the main loop in between.
  const auto duration = churn_time();
  const auto start = Clock::now();
  std::mt19937 rng(0);
  std::deque<TestWin> live;
  int made = 0;
  long rss_warm = -1;
  while (!HasFatalFailure() && (Clock::now() - start < duration || made < kMinWindows)) {
    const int count = 5 + static_cast<int>(rng() % 6);
    live.emplace_back(client_args(rng, count));
    s.targets.add(live.back().ids());
    made += static_cast<int>(live.back().ids().size());
    if (live.size() > kLiveClients) live.pop_front();
    (void)platform::list_windows_main();
    pump_main_loop();
    // Warmed up: every path has run many times and the allocator has its working set.
    if (rss_warm < 0 && made >= kMinWindows / 2 && Clock::now() - start >= duration / 4)
      rss_warm = rss_kib();
  }
  live.clear();

  s.stop = true;
  if (!wait_until([&] { return s.running == 0; }, 60s)) {
    std::fprintf(stderr, "churn: a worker has been stuck for a minute\n");
    std::abort();  // its thread cannot be joined, nor left running while the process ends
  }
  for (std::thread& t : workers) t.join();

  // Each close that was sent starts a check of its own 1.2 s later; all of them must end.
  const auto checks_done = [&] {
    const std::string log = log_text();
    return count_of(log, ": closed ok") + count_of(log, ": STILL ALIVE") +
               count_of(log, ": check not started") >=
           static_cast<std::size_t>(s.closes_sent);
  };
  EXPECT_TRUE(wait_until(checks_done, 20s, 50ms)) << s.closes_sent << " close checks started";

  const long rss_end = rss_kib();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
  std::printf(
      "churn: %d windows, %ld operations (%ld closes) in %lld s; rss after warm-up %ld KiB, at "
      "end %ld KiB\n",
      made, s.operations.load(), s.closes_sent.load(), static_cast<long long>(seconds.count()),
      rss_warm, rss_end);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GE(made, kMinWindows);
  ASSERT_GT(rss_warm, 0);
  EXPECT_LT(rss_end - rss_warm, kGrowthBoundKib);

  // The layer is still in working order: a new window is listed.
  TestWin after({"--title", "after the churn"});
  EXPECT_TRUE(wait_until([&] {
    auto list = platform::list_windows_main();
    return std::any_of(list.begin(), list.end(),
                       [&](const platform::WinInfo& w) { return w.hwnd == after.id(); });
  }));
}

}  // namespace
}  // namespace lumbrex::testing
