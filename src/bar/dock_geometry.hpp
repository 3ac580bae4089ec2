#pragma once
// Where a docked bar goes: the top of its monitor's work area, over its left half, its right
// half or its whole width. Pure.
#include <string>
#include <vector>

#include "platform/screen_geometry.hpp"
#include "platform/types.hpp"

namespace lumbrex::bar {

// The monitor that holds most of the frame; the first monitor (the primary) when none holds any
// of it; null when there is none.
const platform::ScreenInfo* monitor_of(const std::vector<platform::ScreenInfo>& screens,
                                       const platform::Rect& frame);

// "left" and "right" are compared exactly; any other mode takes the full width. An odd width
// leaves the right half the wider.
platform::Rect dock_frame(const platform::ScreenInfo& monitor, const std::string& mode,
                          int bar_height);

// A docked frame in device pixels as GTK can place it at this scale, in whole logical units:
// the origin rounded up and the right edge rounded down, so that the bar stays on its work area
// (off a panel whose edge falls between two logical units); the height is the bar's own.
platform::Rect logical_dock_frame(const platform::Rect& device, int scale);

}  // namespace lumbrex::bar
