#pragma once
// Keeping other windows out of our bars' strips where the compositor does not (KWin and GNOME
// Shell keep no window out of a strip an XWayland window reserves): a window that fills its
// display's work area from the top is moved below the strip, as the X11 backend pushes it, with
// the same throttle and the same log lines. Only the move is the backend's own.
#include <functional>
#include <span>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/listing.hpp"
#include "platform/reserve_rules.hpp"

namespace lumbrex::platform {

using MoveBelowStrip = std::function<Status(const SeenWindow& w, const Rect& to)>;

// windows: the backend's copy, front-most first; the listed ones are looked at. On the
// reservation watcher's thread, which owns the throttle.
void push_below_strips(std::span<const SeenWindow> windows, const std::vector<ScreenInfo>& screens,
                       const std::vector<Strip>& held, reserve::Throttle& throttle,
                       const MoveBelowStrip& move);

}  // namespace lumbrex::platform
