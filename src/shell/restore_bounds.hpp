#pragma once
// Saved geometry is a file on disk: whatever it says, a restored window must come back at a sane
// size and somewhere the user can reach it. Pure: the monitors are given.
#include <span>

#include "bar/self.hpp"
#include "shell/geometry_store.hpp"

namespace lumbrex::shell {

using bar::kBarHeight;
using bar::kBarMinWidth;

// A monitor's rectangle in the same (logical) pixels as the records.
struct MonitorBox {
  int x = 0, y = 0, width = 0, height = 0;
};

// The record made safe to apply: a bar is kBarHeight high and between kBarMinWidth and the width
// of all monitors together wide; any window is at most as large as all monitors together. When
// too little of its top edge would be on a monitor, it moves into the nearest one. No monitors
// leaves the record as it is.
geometry::Record restore_bounds(const geometry::Record& saved, bool is_bar,
                                std::span<const MonitorBox> monitors);

}  // namespace lumbrex::shell
