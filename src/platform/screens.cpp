#include "platform/screens.hpp"

#include <chrono>
#include <mutex>

#include "platform/desktop.hpp"
#include "runtime/main_thread.hpp"

namespace lumbrex::platform {
namespace {

constexpr auto kCacheLife = std::chrono::seconds(2);

struct ScreenCache {
  std::mutex mu;
  std::optional<std::chrono::steady_clock::time_point> taken;
  std::vector<ScreenInfo> list;
};
// Never destroyed: the reservation watcher thread may still ask while the process exits.
ScreenCache& g_cache = *new ScreenCache;

}  // namespace

std::vector<ScreenInfo> screens_main() { return desktop().screens(); }

std::vector<ScreenInfo> screens() {
  {
    std::lock_guard lock(g_cache.mu);
    if (g_cache.taken && std::chrono::steady_clock::now() - *g_cache.taken < kCacheLife)
      return g_cache.list;
  }
  // The lock is not held here: the main thread may itself be waiting for it.
  auto fresh = runtime::run_on_main_blocking<std::vector<ScreenInfo>>(screens_main);
  if (!fresh || fresh->empty()) return {};
  std::lock_guard lock(g_cache.mu);
  g_cache.taken = std::chrono::steady_clock::now();
  g_cache.list = *fresh;
  return *fresh;
}

void forget_screens() {
  std::lock_guard lock(g_cache.mu);
  g_cache.taken.reset();
}

std::optional<double> work_area_bottom(double px, double py) {
  auto list = screens_main();
  const ScreenInfo* s = screen_at(list, px, py);
  if (!s) return std::nullopt;
  return s->work_y + s->work_h;
}

}  // namespace lumbrex::platform
