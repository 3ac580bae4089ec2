#include "platform/strip_push.hpp"

#include <unistd.h>

#include <algorithm>

#include "logger/log.hpp"
#include "platform/failure_texts.hpp"

namespace lumbrex::platform {

void push_below_strips(std::span<const SeenWindow> windows, const std::vector<ScreenInfo>& screens,
                       const std::vector<Strip>& held, reserve::Throttle& throttle,
                       const MoveBelowStrip& move) {
  if (held.empty()) return;
  const auto now = reserve::Clock::now();
  throttle.expire(now);
  const auto own_pid = static_cast<std::uint32_t>(getpid());
  for (const SeenWindow& w : windows) {
    if (exclusion(w, own_pid)) continue;
    const ScreenInfo* d = reserve::display_of_window(screens, w.frame);
    if (!d) continue;
    auto entry = std::find_if(held.begin(), held.end(),
                              [&](const Strip& s) { return s.display.id == d->id; });
    if (entry == held.end() || !reserve::under_strip(w.frame, *d, entry->thick)) continue;
    // An X id passes to the next client once its window is gone; a compositor's own id does not.
    const std::uint64_t key =
        w.x_id ? reserve::Throttle::key(w.x_id, w.pid) : static_cast<std::uint64_t>(w.hwnd);
    const auto verdict = throttle.admit(key, now);
    if (verdict == reserve::Throttle::Verdict::skip) continue;
    const std::string who = "clamp win=" + num(w.hwnd);
    if (verdict == reserve::Throttle::Verdict::push_and_warn)
      logger::log_line("WARN", who + ": 앱이 크기를 되돌림 → 30초 대기");
    const auto to = reserve::push_target(*d, entry->thick);
    if (Status s = move(w, rect_from_bounds(to.x, to.y, to.w, to.h)); !s) {
      logger::log_line("WARN", who + ": " + s.error());
      continue;
    }
    logger::log_line("INFO", who + reserve::pushed_text(d->id, to));
  }
}

}  // namespace lumbrex::platform
