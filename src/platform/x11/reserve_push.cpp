#include "platform/x11/reserve_push.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

#include "logger/log.hpp"
#include "platform/failure_texts.hpp"
#include "platform/screens.hpp"
#include "platform/windows.hpp"
#include "platform/x11/desktop.hpp"
#include "platform/x11/frame_wait.hpp"

namespace lumbrex::platform::reserve {
namespace {

// Position, size, position again: a window manager may clamp a move to the old size.
void set_all(const X11& x, const Target& t, int tx, int ty, Size size) {
  set_frame(x, t, tx, ty, std::nullopt);
  set_frame_size(x, t, size);
  set_frame(x, t, tx, ty, std::nullopt);
}

// The frame once the window manager has carried out the change; none when the window is gone.
std::optional<Rect> settled(std::int64_t id, const std::optional<Rect>& before,
                            const Wanted& want) {
  std::this_thread::sleep_for(kSettleTime);
  await_applied(id, before, want);
  return get_rect(id);
}

}  // namespace

PushOutcome push_down(const X11& x, const Target& target, const PushTarget& to) {
  const std::int64_t id = target.id;
  auto t = released(x, id, target);
  if (!t) return {.gone = true};
  const int tx = static_cast<int>(to.x), ty = static_cast<int>(to.y);
  const Size size{static_cast<int>(to.w), static_cast<int>(to.h)};
  const Wanted want{std::pair{tx, ty}, size};

  const auto before = get_rect(id);
  set_all(x, *t, tx, ty, size);
  auto back = settled(id, before, want);
  if (!back) return {.gone = true};
  // The size asked for is the client's, worked out from the edges it had. A window manager gives
  // a released maximised window its borders back in its own time, sometimes after the state
  // already reads normal: the window then comes out larger than the strip leaves. Ask again
  // with the edges it has now.
  if (auto now = find_window(x, id); now && now->edges != t->edges) {
    t = now;
    set_all(x, *t, tx, ty, size);
    back = settled(id, back, want);
    if (!back) return {.gone = true};
  }
  PushOutcome out;
  if (std::abs(back->h - size.h) > kHeightTolerance) {
    set_frame_size(x, *t, {size.w - kShrinkStep, size.h - kShrinkStep});
    set_all(x, *t, tx, ty, size);
    const auto again = settled(id, back, want);
    if (!again) return {.gone = true};
    out.reapplied = PushOutcome::Reapply{back->h, again->h};
  }
  return out;
}

}  // namespace lumbrex::platform::reserve

namespace lumbrex::platform {
namespace {

using reserve::Clock;

struct Throttles {
  std::mutex mu;
  reserve::Throttle table;
};

Throttles& throttles() {
  static auto* t = new Throttles;
  return *t;
}

}  // namespace

// X11 has no reservation a window manager would keep other windows out of (struts are for docks
// of its own): every window that fills the work area from its top is moved below the strip.
void X11Desktop::keep_strips(const std::vector<Strip>& held) {
  if (held.empty() || !controllable()) return;
  auto x = x11();
  if (!x) return;
  const auto list = platform::screens();  // the tick's own, from the cache
  const auto shown = shown_windows();
  {
    auto& t = throttles();
    std::lock_guard lock(t.mu);
    t.table.expire(Clock::now());
  }
  for (const Shown& win : shown) {
    const ScreenInfo* d = reserve::display_of_window(list, win.frame);
    if (!d) continue;
    auto entry = std::find_if(held.begin(), held.end(),
                              [&](const Strip& s) { return s.display.id == d->id; });
    if (entry == held.end()) continue;
    const double thick = entry->thick;
    if (!reserve::under_strip(win.frame, *d, thick)) continue;

    reserve::Throttle::Verdict verdict;
    {
      auto& t = throttles();
      std::lock_guard lock(t.mu);
      verdict = t.table.admit(reserve::Throttle::key(win.id, win.pid), Clock::now());
    }
    if (verdict == reserve::Throttle::Verdict::skip) continue;
    const std::string who = "clamp win=" + num(win.id);
    if (verdict == reserve::Throttle::Verdict::push_and_warn)
      logger::log_line("WARN", who + ": 앱이 크기를 되돌림 → 30초 대기");

    auto target = find_window(*x, win.id);
    if (!target) continue;  // gone since the snapshot
    const reserve::PushTarget to = reserve::push_target(*d, thick);
    const reserve::PushOutcome outcome = reserve::push_down(*x, *target, to);
    // A window that vanished during the push was not pushed, whatever was sent to it.
    if (outcome.gone) continue;
    if (outcome.reapplied)
      logger::log_line("INFO", who + " 채움 상태 해제 후 재적용: h " +
                                   num(outcome.reapplied->first) + " → " +
                                   num(outcome.reapplied->second));
    logger::log_line("INFO", who + reserve::pushed_text(d->id, to));
  }
}

}  // namespace lumbrex::platform
