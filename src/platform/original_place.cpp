#include "platform/original_place.hpp"

#include <mutex>
#include <unordered_map>

#include "platform/desktop.hpp"

namespace lumbrex::platform {
namespace {
// Past this many, closed windows' places are swept out at the next new one.
constexpr std::size_t kSweepAbove = 64;

struct Place {
  Rect rect;
  std::uint32_t pid = 0;  // whose window it was
};

std::mutex g_mutex;
std::unordered_map<std::int64_t, Place> g_places;

// The X server hands a closed client's ids to the next client, so an id alone does not say
// that a window is still the one placed: its owner must be the same too.
std::uint32_t owner_of(std::int64_t hwnd) { return desktop().owner(hwnd).value_or(0); }

bool still_open(std::int64_t hwnd, const Place& p) { return p.pid && owner_of(hwnd) == p.pid; }
}  // namespace

void remember_original_place(std::int64_t hwnd, const Rect& r) {
  std::unordered_map<std::int64_t, Place> kept;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_places.find(hwnd);
    if (it != g_places.end()) {
      if (still_open(hwnd, it->second)) return;
      g_places.erase(it);  // an earlier window under the same id
    }
  }
  const Place fresh{r, owner_of(hwnd)};
  {
    std::lock_guard lock(g_mutex);
    g_places.emplace(hwnd, fresh);
    if (g_places.size() <= kSweepAbove) return;
    kept = g_places;
  }
  // The X questions run without the lock; places added meanwhile are kept.
  std::erase_if(kept, [](const auto& entry) { return !still_open(entry.first, entry.second); });
  std::lock_guard lock(g_mutex);
  std::erase_if(g_places, [&](const auto& entry) {
    return entry.first != hwnd && !kept.contains(entry.first);
  });
}

std::optional<Rect> original_place(std::int64_t hwnd) {
  Place p;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_places.find(hwnd);
    if (it == g_places.end()) return std::nullopt;
    p = it->second;
  }
  if (still_open(hwnd, p)) return p.rect;
  std::lock_guard lock(g_mutex);
  g_places.erase(hwnd);
  return std::nullopt;
}

Status put_back(std::int64_t hwnd) {
  auto place = original_place(hwnd);
  if (!place) return fail("no earlier place is known for this window");
  return desktop().put_back(hwnd, *place);
}

}  // namespace lumbrex::platform
