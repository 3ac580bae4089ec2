#include "platform/screen_geometry.hpp"

#include <algorithm>
#include <vector>

#include "platform/frame_math.hpp"

namespace lumbrex::platform {
namespace {

bool overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Box band(int x, int y, int w, int h) { return {x, y, std::max(0, w), std::max(0, h)}; }

}  // namespace

std::optional<Strut> strut_from(std::span<const std::uint32_t> v, int root_w, int root_h) {
  auto at = [&](std::size_t i) { return cardinal(v[i]); };
  Strut s;
  if (v.size() >= 12) {
    s = {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11)};
  } else if (v.size() >= 4) {
    s = {at(0), at(1), at(2), at(3), 0, root_h - 1, 0, root_h - 1, 0, root_w - 1, 0, root_w - 1};
  } else {
    return std::nullopt;
  }
  return s;
}

Box work_area(const Box& m, std::span<const Strut> struts, int root_w, int root_h) {
  int left = m.x, top = m.y, right = m.x + m.w, bottom = m.y + m.h;
  for (const Strut& s : struts) {
    if (s.left > 0 &&
        overlap(m, band(0, s.left_start_y, s.left, s.left_end_y - s.left_start_y + 1)))
      left = std::max(left, s.left);
    if (s.right > 0 && overlap(m, band(root_w - s.right, s.right_start_y, s.right,
                                       s.right_end_y - s.right_start_y + 1)))
      right = std::min(right, root_w - s.right);
    if (s.top > 0 && overlap(m, band(s.top_start_x, 0, s.top_end_x - s.top_start_x + 1, s.top)))
      top = std::max(top, s.top);
    if (s.bottom > 0 && overlap(m, band(s.bottom_start_x, root_h - s.bottom,
                                        s.bottom_end_x - s.bottom_start_x + 1, s.bottom)))
      bottom = std::min(bottom, root_h - s.bottom);
  }
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

std::optional<Strut> window_manager_strut(const Box& wa, std::span<const Strut> docks, int root_w,
                                          int root_h) {
  if (wa.w <= 0 || wa.h <= 0 || wa.x < 0 || wa.y < 0 || std::int64_t{wa.x} + wa.w > root_w ||
      std::int64_t{wa.y} + wa.h > root_h)
    return std::nullopt;
  int left = 0, right = 0, top = 0, bottom = 0;
  for (const Strut& d : docks) {
    left = std::max(left, d.left);
    right = std::max(right, d.right);
    top = std::max(top, d.top);
    bottom = std::max(bottom, d.bottom);
  }
  // A margin the docks explain is theirs: left to their own, possibly partial, struts.
  auto own = [](int margin, int docks_widest) { return margin > docks_widest ? margin : 0; };
  Strut s;
  s.left = own(wa.x, left);
  s.right = own(root_w - (wa.x + wa.w), right);
  s.top = own(wa.y, top);
  s.bottom = own(root_h - (wa.y + wa.h), bottom);
  if (s.left == 0 && s.right == 0 && s.top == 0 && s.bottom == 0) return std::nullopt;
  s.left_end_y = s.right_end_y = root_h - 1;
  s.top_end_x = s.bottom_end_x = root_w - 1;
  return s;
}

Box work_area(const Box& m, std::span<const Strut> docks, const std::optional<Box>& workarea,
              int root_w, int root_h) {
  const Box by_docks = work_area(m, docks, root_w, root_h);
  const auto wm = workarea ? window_manager_strut(*workarea, docks, root_w, root_h) : std::nullopt;
  if (!wm) return by_docks;
  std::vector<Strut> all(docks.begin(), docks.end());
  all.push_back(*wm);
  const Box both = work_area(m, all, root_w, root_h);
  return both.w > 0 && both.h > 0 ? both : by_docks;
}

ScreenInfo screen_info(std::uint32_t id, const Box& f, const Box& w) {
  return {id,          double(f.x), double(f.y), double(f.w), double(f.h),
          double(w.x), double(w.y), double(w.w), double(w.h)};
}

std::vector<ScreenInfo> primary_first(std::vector<ScreenInfo> screens,
                                      std::optional<std::uint32_t> primary_id) {
  if (primary_id)
    std::stable_partition(screens.begin(), screens.end(),
                          [&](const ScreenInfo& s) { return s.id == *primary_id; });
  return screens;
}

const ScreenInfo* screen_at(const std::vector<ScreenInfo>& screens, double px, double py) {
  for (const ScreenInfo& s : screens)
    if (s.x <= px && px < s.x + s.w && s.y <= py && py < s.y + s.h) return &s;
  return nullptr;
}

}  // namespace lumbrex::platform
