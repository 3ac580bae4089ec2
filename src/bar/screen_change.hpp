#pragma once
// Where a bar goes when monitors come and go: a bar whose monitor is gone moves onto the nearest
// one that remains, docked again in the same way when it was docked; every other bar stays where
// it is. Pure: the monitors before and after the change are given.
#include <optional>
#include <string>
#include <vector>

#include "platform/screen_geometry.hpp"
#include "platform/types.hpp"

namespace lumbrex::bar {

struct Relocation {
  platform::Rect frame;                  // the bar's new outer frame, root pixels
  std::optional<std::string> dock_mode;  // "left", "right" or "full" when it was docked
};

// The dock mode ("left", "right", "full") whose frame on this monitor the bar's frame is, give
// or take a window manager's rounding; none when the bar stands anywhere else.
std::optional<std::string> docked_mode(const platform::ScreenInfo& monitor,
                                       const platform::Rect& frame, int bar_height);

// None while the monitor the bar stood on (the one holding most of it before) is still there
// with the same frame, or when no monitor is left. Otherwise the bar goes to the remaining
// monitor nearest to where it stood: docked in its mode, or at the same place relative to the
// monitor's work area, no wider than that work area and wholly inside it.
std::optional<Relocation> relocate_bar(const std::vector<platform::ScreenInfo>& before,
                                       const std::vector<platform::ScreenInfo>& after,
                                       const platform::Rect& frame, int bar_height);

}  // namespace lumbrex::bar
