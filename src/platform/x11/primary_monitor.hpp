#pragma once
// The X server's primary monitor. Under KWin it is how the compositor's primary output shows to
// a client: KWin gives XWayland's RandR the first output of its order as primary, where its
// scripts (before Plasma 6) cannot see that order.
#include <optional>

#include "platform/screen_geometry.hpp"

namespace lumbrex::platform {

// Its frame in root pixels; none without a display, RandR 1.5 or a monitor marked primary.
std::optional<Box> primary_monitor();

}  // namespace lumbrex::platform
