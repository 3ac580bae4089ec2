#include "platform/x11/frame_wait.hpp"

#include <chrono>
#include <thread>

#include "platform/windows.hpp"

namespace lumbrex::platform {
namespace {
using Clock = std::chrono::steady_clock;
// openbox plays an animation whenever a minimised window is moved or restored; a refusal must
// not hold a worker for long.
constexpr auto kApplyDeadline = std::chrono::milliseconds(500);
constexpr auto kApplyQuiet = std::chrono::milliseconds(40);
constexpr auto kApplyPoll = std::chrono::milliseconds(2);
}  // namespace

bool Wanted::met_by(const Rect& r) const {
  return (!pos || (r.x == pos->first && r.y == pos->second)) &&
         (!size || (r.w == size->w && r.h == size->h));
}

void await_applied(std::int64_t hwnd, const std::optional<Rect>& before, const Wanted& want) {
  const auto deadline = Clock::now() + kApplyDeadline;
  std::optional<Rect> last;
  auto last_change = Clock::now();
  while (Clock::now() < deadline) {
    auto now = get_rect(hwnd);
    if (!now || want.met_by(*now)) return;
    if (now != last) {
      last = now;
      last_change = Clock::now();
    } else if (now != before && Clock::now() - last_change >= kApplyQuiet) {
      return;
    }
    std::this_thread::sleep_for(kApplyPoll);
  }
}

void await_shown(const X11& x, std::int64_t hwnd) {
  const auto deadline = Clock::now() + kApplyDeadline;
  for (;;) {
    auto now = find_window(x, hwnd);
    if (!now || (now->viewable && !now->iconic) || Clock::now() >= deadline) return;
    std::this_thread::sleep_for(kApplyPoll);
  }
}

std::optional<Target> released(const X11& x, std::int64_t hwnd, const Target& t) {
  if (!t.wm || !t.maximized) return t;
  unmaximize(x, t);
  const auto deadline = Clock::now() + kApplyDeadline;
  std::optional<Target> now;
  do {
    std::this_thread::sleep_for(kApplyPoll);
    now = find_window(x, hwnd);
  } while (now && now->maximized && Clock::now() < deadline);
  return now;
}

}  // namespace lumbrex::platform
