#pragma once
// What the native side does to a bar's own window.
#include <string>
#include <vector>

#include "bar/caller.hpp"
#include "platform/screen_geometry.hpp"
#include "platform/types.hpp"
#include "util/result.hpp"

namespace lumbrex::bar {

// Every bar is this high; narrower than kBarMinWidth it has no room for its controls.
constexpr int kBarHeight = 36;
constexpr int kBarMinWidth = 360;

// The bar's height in device pixels: kBarHeight at the window's scale. Main thread (elsewhere
// the scale is taken as 1).
int bar_thickness(const Caller& bar);

Status set_no_activate(const Caller& bar);
Status collapse_self(const Caller& bar);
Status dock_side(const Caller& bar, const std::string& mode);
Status begin_bar_drag(const Caller& bar);
Status bar_drag_move(const Caller& bar);

// Monitors changed from `before` to `after` while the bar's frame was `was` (root pixels; the
// window manager may have moved it since): a bar whose monitor is gone moves onto the nearest
// remaining one, docked again (with its strip) when it was docked. Main thread.
Status follow_screens(const Caller& bar, const platform::Rect& was,
                      const std::vector<platform::ScreenInfo>& before,
                      const std::vector<platform::ScreenInfo>& after);

}  // namespace lumbrex::bar
