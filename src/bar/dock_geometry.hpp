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

}  // namespace lumbrex::bar
