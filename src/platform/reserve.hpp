#pragma once
// The strip at the top of a display that a bar docked there keeps to itself. Bars ask for it;
// a watcher thread keeps the reservations in step with where the bars really are and pushes
// every other application's window that fills the work area from its very top down below the
// strip. The work area itself is never changed.
#include <cstdint>

namespace lumbrex::platform {

// Starts the thread "lumbrex-reserve", which runs watch_tick every 350 ms while a strip is
// reserved, and otherwise soon after a nudge or every 3 s, for as long as the process lives.
// Once; later calls do nothing. A thread that cannot start means no reservation.
void start_reserve_watch();
// Windows or the desktop changed: an idle watcher looks again at its next tick.
void nudge_reserve_watch();
// Ends the watcher and waits (at most 2 s) for its last tick; at exit, before the X connection
// and the caches it uses go away.
void stop_reserve_watch();

// One pass: drops reservations of bars that left the top or closed, takes those of watched
// bars docked at the top, and pushes the windows under each reserved strip.
void watch_tick();

// Reserves the strip of the bar's display for it at once, docked or not (a tick drops it when
// it is not). thickness in pixels.
void reserve_top(std::int64_t bar, int thickness);

// Watches the bar, and reserves its display's strip when the bar sits at the top of the work
// area. Logs the decision.
void auto_reserve_if_docked(std::int64_t bar, int thickness);

// Whether the bar asked at least once and its window was still there at the last tick.
bool watching(std::int64_t bar);

}  // namespace lumbrex::platform
