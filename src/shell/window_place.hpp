#pragma once
// Where a new window of ours shows: its saved place brought back inside the monitors there are
// now, else the place its configuration asks for; and the desktop told of it once the window has
// its X id. Main thread only.
#include "shell/windows.hpp"

namespace lumbrex::shell {

void place_new_window(AppWindow& w, const WindowConfig& c);

}  // namespace lumbrex::shell
