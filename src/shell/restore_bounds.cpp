#include "shell/restore_bounds.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lumbrex::shell {
namespace {
// How much of a window must show on a monitor for the user to take hold of it.
constexpr int kGraspWidth = 48;
constexpr int kGraspHeight = kBarHeight;

int clamp_int(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return static_cast<int>(std::clamp(v, lo, std::max(lo, hi)));
}

// Width and height of the box around all monitors.
std::pair<int, int> extent(std::span<const MonitorBox> monitors) {
  std::int64_t left = std::numeric_limits<int>::max(), top = left;
  std::int64_t right = std::numeric_limits<int>::min(), bottom = right;
  for (const MonitorBox& m : monitors) {
    left = std::min<std::int64_t>(left, m.x);
    top = std::min<std::int64_t>(top, m.y);
    right = std::max<std::int64_t>(right, std::int64_t{m.x} + m.width);
    bottom = std::max<std::int64_t>(bottom, std::int64_t{m.y} + m.height);
  }
  return {clamp_int(right - left, 1, std::numeric_limits<int>::max()),
          clamp_int(bottom - top, 1, std::numeric_limits<int>::max())};
}

// Whether the window's top strip shows on m wide enough to be grasped.
bool graspable_on(const geometry::Record& r, const MonitorBox& m) {
  std::int64_t left = std::max<std::int64_t>(r.x, m.x);
  std::int64_t right =
      std::min<std::int64_t>(std::int64_t{r.x} + r.width, std::int64_t{m.x} + m.width);
  std::int64_t need_w = std::min(r.width, kGraspWidth);
  std::int64_t need_h = std::min(r.height, kGraspHeight);
  return right - left >= need_w && r.y >= m.y &&
         std::int64_t{r.y} + need_h <= std::int64_t{m.y} + m.height;
}

double distance_sq(const geometry::Record& r, const MonitorBox& m) {
  std::int64_t cx = std::int64_t{r.x} + r.width / 2, cy = std::int64_t{r.y} + r.height / 2;
  std::int64_t dx =
      std::max<std::int64_t>({std::int64_t{m.x} - cx, 0, cx - (std::int64_t{m.x} + m.width)});
  std::int64_t dy =
      std::max<std::int64_t>({std::int64_t{m.y} - cy, 0, cy - (std::int64_t{m.y} + m.height)});
  return double(dx) * double(dx) + double(dy) * double(dy);
}
}  // namespace

geometry::Record restore_bounds(const geometry::Record& saved, bool is_bar,
                                std::span<const MonitorBox> monitors) {
  if (monitors.empty()) return saved;
  auto [max_w, max_h] = extent(monitors);
  geometry::Record r = saved;
  if (is_bar) {
    r.height = kBarHeight;
    r.width = clamp_int(r.width, std::min(kBarMinWidth, max_w), max_w);
  } else {
    r.width = clamp_int(r.width, 1, max_w);
    r.height = clamp_int(r.height, 1, max_h);
  }
  for (const MonitorBox& m : monitors)
    if (graspable_on(r, m)) return r;

  const MonitorBox* nearest = &monitors[0];
  for (const MonitorBox& m : monitors)
    if (distance_sq(r, m) < distance_sq(r, *nearest)) nearest = &m;
  const MonitorBox& m = *nearest;
  r.x = clamp_int(r.x, m.x, std::int64_t{m.x} + m.width - std::min(r.width, m.width));
  r.y = clamp_int(r.y, m.y, std::int64_t{m.y} + m.height - std::min(r.height, m.height));
  return r;
}

}  // namespace lumbrex::shell
