#include "platform/reserve_rules.hpp"

#include <charconv>
#include <cmath>
#include <iterator>

namespace lumbrex::platform::reserve {

const ScreenInfo* display_of_bar(const std::vector<ScreenInfo>& screens, const Rect& bar) {
  return screen_at(screens, bar.x + bar.w / 2.0, bar.y + kBarProbe);
}

const ScreenInfo* display_of_window(const std::vector<ScreenInfo>& screens, const Rect& win) {
  return screen_at(screens, win.x + win.w / 2.0, win.y + win.h / 2.0);
}

double top_gap(const Rect& bar, const ScreenInfo& d) { return std::fabs(bar.y - d.work_y); }

bool docked(const Rect& bar, const ScreenInfo& d) { return top_gap(bar, d) <= kDockedTolerance; }

bool under_strip(const Rect& win, const ScreenInfo& d, double thick) {
  return win.y < d.work_y + thick - 1 && std::fabs(win.y - d.work_y) <= kTopTolerance &&
         win.h < d.h - kFullScreenMargin && win.w >= kWidthShare * d.work_w &&
         win.h >= kHeightShare * d.work_h;
}

PushTarget push_target(const ScreenInfo& d, double thick) {
  return {d.work_x, d.work_y + thick, d.work_w, d.work_h - thick};
}

std::string shortest(double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(std::begin(buf), std::end(buf), v);
  if (ec != std::errc{}) return "nan";
  return std::string(buf, end);
}

std::string pushed_text(std::uint32_t display, const PushTarget& to) {
  return " display=" + std::to_string(display) + " → (" + shortest(to.x) + "," + shortest(to.y) +
         "," + shortest(to.w) + "," + shortest(to.h) + ")";
}

std::uint64_t Throttle::key(std::uint32_t window, std::uint32_t pid) {
  return (std::uint64_t{pid} << 32) | window;
}

void Throttle::expire(Clock::time_point now) {
  std::erase_if(entries_, [&](const auto& e) { return now - e.second.start >= kThrottleExpiry; });
}

Throttle::Verdict Throttle::admit(std::uint64_t window, Clock::time_point now) {
  expire(now);
  auto [it, fresh] = entries_.try_emplace(window, Entry{now, 0});
  Entry& e = it->second;
  if (e.count >= kBurstLimit) {
    if (now - e.start < kBackOff) return Verdict::skip;
    e = {now, 0};
  }
  if (now - e.start > kBurstWindow) {
    e = {now, 1};
    return Verdict::push;
  }
  return ++e.count == kBurstLimit ? Verdict::push_and_warn : Verdict::push;
}

}  // namespace lumbrex::platform::reserve
