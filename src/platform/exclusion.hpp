#pragma once
// Why a window the desktop manages is not in the window list. Every backend has its own list
// rules but gives its reasons in these words, so the diagnosis reads the same on every desktop.
namespace lumbrex::platform {

// First reason first: the list and the diagnosis both ask the backend's rules, so they cannot
// disagree.
enum class Exclusion {
  gone,           // vanished while it was read
  minimised,      // not viewable, or _NET_WM_STATE_HIDDEN
  other_desktop,  // on a desktop other than the current one
  kept_above_or_below,
  not_normal_type,  // a dock, a toolbar, a menu, ...
  too_small,        // less than 2 x 2, or no frame to read
  no_owner,         // no pid from _NET_WM_PID or the X-Resource extension
  own_window,       // one of this program's windows
  no_owner_name,    // the owner has no name to show
  wayland_hidden,   // the session's native Wayland windows, which this desktop does not show us
  extension_awaits_login,  // the same, until GNOME Shell loads our extension at the next login
  extension_out_of_date,   // the same, as GNOME Shell marks our extension out of date
  extension_failed,        // the same, as GNOME Shell failed to load our extension
};

// The stable name of a reason, for the pages ("minimised", "other_desktop", ...).
const char* exclusion_name(Exclusion e);

}  // namespace lumbrex::platform
