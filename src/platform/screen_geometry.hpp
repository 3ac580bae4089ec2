#pragma once
// Monitors and their work areas. Pure: the monitors and the docks' struts are read elsewhere.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumbrex::platform {

// One monitor: its frame and its work area (the frame less the docks), in root pixels.
struct ScreenInfo {
  std::uint32_t id = 0;  // the RandR output, or the monitor's index when it has none
  double x = 0, y = 0, w = 0, h = 0;
  double work_x = 0, work_y = 0, work_w = 0, work_h = 0;
  bool operator==(const ScreenInfo&) const = default;
};

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
};

// A dock's reservation along the root window's edges (_NET_WM_STRUT_PARTIAL; a plain
// _NET_WM_STRUT spans the whole edge).
struct Strut {
  int left = 0, right = 0, top = 0, bottom = 0;
  int left_start_y = 0, left_end_y = 0, right_start_y = 0, right_end_y = 0;
  int top_start_x = 0, top_end_x = 0, bottom_start_x = 0, bottom_end_x = 0;
};

// Decodes 12 (partial) or 4 (plain) values; none for anything else.
std::optional<Strut> strut_from(std::span<const std::uint32_t> values, int root_w, int root_h);

// The monitor less every strut whose reserved band overlaps it.
Box work_area(const Box& monitor, std::span<const Strut> struts, int root_w, int root_h);

// The monitor cut down to _NET_WORKAREA, for desktops whose docks cannot be read; the whole
// monitor when the two do not overlap.
Box clip_to(const Box& monitor, const Box& workarea);

ScreenInfo screen_info(std::uint32_t id, const Box& frame, const Box& work);

// The first screen whose frame holds the point; the right and bottom edges belong to the next.
const ScreenInfo* screen_at(const std::vector<ScreenInfo>& screens, double px, double py);

}  // namespace lumbrex::platform
