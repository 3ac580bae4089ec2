#pragma once
// The monitors with their work areas, in root pixels.
#include <optional>
#include <vector>

#include "platform/screen_geometry.hpp"

namespace lumbrex::platform {

// RandR monitors, the primary first; the whole root window when RandR has none. Main thread by
// contract (callers elsewhere go through screens), though it only talks to the X server.
std::vector<ScreenInfo> screens_main();

// screens_main through the main-thread bridge, kept for 2 seconds. Any thread.
std::vector<ScreenInfo> screens();
// Monitors came or went: the next screens() reads them afresh. Any thread.
void forget_screens();

// The bottom edge of the work area of the first monitor holding the point; none when no
// monitor holds it. Reads afresh each time. Main thread by contract.
std::optional<double> work_area_bottom(double px, double py);

}  // namespace lumbrex::platform
