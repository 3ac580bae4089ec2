#pragma once
// Monitors and their work areas. Pure: the monitors, the docks' struts and _NET_WORKAREA are read
// elsewhere.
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

// What the window manager keeps for panels of its own (a toolbar, a shell's top bar): the margins
// that `workarea` (_NET_WORKAREA of the current desktop, one rectangle for the whole root) leaves
// at each edge of the root, where they are wider than every dock's strut on that edge, as one
// strut along the whole edge. None when the docks account for all of it, or when `workarea` is no
// area inside the root.
std::optional<Strut> window_manager_strut(const Box& workarea, std::span<const Strut> docks,
                                          int root_w, int root_h);

// The monitor less the docks' struts and the window manager's own strut, when `workarea` gives
// one: taken off only the monitors that touch the reserved edge. A window manager strip that
// would leave the monitor nothing is no panel (a manager that publishes one monitor's area as the
// whole screen's) and is ignored there.
Box work_area(const Box& monitor, std::span<const Strut> docks, const std::optional<Box>& workarea,
              int root_w, int root_h);

ScreenInfo screen_info(std::uint32_t id, const Box& frame, const Box& work);

// The screens in the desktop's own order with the primary one (by id) moved to the front, where
// every desktop's list has it; as they are when none is the primary.
std::vector<ScreenInfo> primary_first(std::vector<ScreenInfo> screens,
                                      std::optional<std::uint32_t> primary_id);

// The first screen whose frame holds the point; the right and bottom edges belong to the next.
const ScreenInfo* screen_at(const std::vector<ScreenInfo>& screens, double px, double py);

}  // namespace lumbrex::platform
