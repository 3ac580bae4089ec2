#include "bar/dock_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace lumbrex::bar {

using platform::Rect;
using platform::ScreenInfo;

const ScreenInfo* monitor_of(const std::vector<ScreenInfo>& screens, const Rect& f) {
  const ScreenInfo* best = nullptr;
  double best_area = 0;
  for (const ScreenInfo& s : screens) {
    const double w = std::min<double>(f.x + f.w, s.x + s.w) - std::max<double>(f.x, s.x);
    const double h = std::min<double>(f.y + f.h, s.y + s.h) - std::max<double>(f.y, s.y);
    if (w > 0 && h > 0 && w * h > best_area) best = &s, best_area = w * h;
  }
  if (!best && !screens.empty()) best = &screens.front();
  return best;
}

Rect dock_frame(const ScreenInfo& m, const std::string& mode, int bar_height) {
  const double half = std::floor(m.work_w * 0.5);
  double x = m.work_x, w = m.work_w;
  if (mode == "left") {
    w = half;
  } else if (mode == "right") {
    x = m.work_x + half;
    w = m.work_w - half;
  }
  return platform::rect_from_bounds(x, m.work_y, w, bar_height);
}

Rect logical_dock_frame(const Rect& device, int scale) {
  if (scale <= 1) return device;
  auto floor_div = [scale](int v) { return v >= 0 ? v / scale : -((-v + scale - 1) / scale); };
  auto ceil_div = [&](int v) { return -floor_div(-v); };
  const int x = ceil_div(device.x), y = ceil_div(device.y);
  return {x, y, floor_div(device.x + device.w) - x, device.h / scale};
}

}  // namespace lumbrex::bar
