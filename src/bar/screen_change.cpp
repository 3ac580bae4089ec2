#include "bar/screen_change.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "bar/dock_geometry.hpp"

namespace lumbrex::bar {
namespace {

using platform::Rect;
using platform::ScreenInfo;

// Window managers may round a requested frame by a pixel or two.
constexpr int kDockSlack = 2;

bool same_frame(const ScreenInfo& a, const ScreenInfo& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool near(const Rect& a, const Rect& b) {
  return std::abs(a.x - b.x) <= kDockSlack && std::abs(a.y - b.y) <= kDockSlack &&
         std::abs(a.w - b.w) <= kDockSlack && std::abs(a.h - b.h) <= kDockSlack;
}

// From the middle of the frame to the nearest point of the monitor, squared.
double distance_sq(const Rect& f, const ScreenInfo& m) {
  const double cx = f.x + f.w / 2.0, cy = f.y + f.h / 2.0;
  const double dx = std::max({m.x - cx, 0.0, cx - (m.x + m.w)});
  const double dy = std::max({m.y - cy, 0.0, cy - (m.y + m.h)});
  return dx * dx + dy * dy;
}

int clamp_into(double v, double lo, double hi) {
  return static_cast<int>(std::clamp(v, lo, std::max(lo, hi)));
}

}  // namespace

std::optional<std::string> docked_mode(const ScreenInfo& monitor, const Rect& frame,
                                       int bar_height) {
  for (const char* mode : {"full", "left", "right"})
    if (near(frame, dock_frame(monitor, mode, bar_height))) return std::string(mode);
  return std::nullopt;
}

std::optional<Relocation> relocate_bar(const std::vector<ScreenInfo>& before,
                                       const std::vector<ScreenInfo>& after, const Rect& frame,
                                       int bar_height) {
  if (after.empty()) return std::nullopt;
  const ScreenInfo* was = monitor_of(before, frame);
  if (!was) return std::nullopt;
  if (std::any_of(after.begin(), after.end(),
                  [&](const ScreenInfo& m) { return same_frame(m, *was); }))
    return std::nullopt;

  const ScreenInfo* to = &after.front();
  for (const ScreenInfo& m : after)
    if (distance_sq(frame, m) < distance_sq(frame, *to)) to = &m;

  if (auto mode = docked_mode(*was, frame, bar_height))
    return Relocation{dock_frame(*to, *mode, bar_height), mode};

  const int w = std::min<int>(frame.w, static_cast<int>(to->work_w));
  const int x =
      clamp_into(to->work_x + (frame.x - was->work_x), to->work_x, to->work_x + to->work_w - w);
  const int y = clamp_into(to->work_y + (frame.y - was->work_y), to->work_y,
                           to->work_y + to->work_h - frame.h);
  return Relocation{Rect{x, y, w, frame.h}, std::nullopt};
}

}  // namespace lumbrex::bar
