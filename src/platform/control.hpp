#pragma once
// The commands that act on other applications' windows: close, minimise, and the permission
// queries that on this platform only ask whether the display can be reached.
#include <cstdint>
#include <vector>

#include "util/result.hpp"

namespace lumbrex::platform {

// Logs the request, asks the window to close and, when that was sent, checks 1.2 s later on a
// thread of its own whether the window is gone. Fails with the text the page shows.
Status close_window(std::int64_t hwnd);
void minimize_window(std::int64_t hwnd);
// Minimises every listed window whose id is not in keep. Blocks on the main thread's list.
void minimize_others(const std::vector<std::int64_t>& keep);
// True while the X connection is open; there is no permission dialog to show.
bool accessibility_status();
bool request_accessibility();

}  // namespace lumbrex::platform
