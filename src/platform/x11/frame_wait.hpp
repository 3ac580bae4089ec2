#pragma once
// Waiting for the window manager to carry out a change to another application's window. It
// does so in its own time, sometimes as an animation; a frame read before it is done is a
// passing one.
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/types.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/window_ops.hpp"

namespace lumbrex::platform {

struct Wanted {
  std::optional<std::pair<int, int>> pos;
  std::optional<Size> size;
  bool met_by(const Rect& r) const;
};

// Waits until the frame reads back as wanted, or has changed from before and then held still
// for a while, or the window is gone; within a deadline that bounds a refusal.
void await_applied(std::int64_t hwnd, const std::optional<Rect>& before, const Wanted& want);

// Waits until the window manager has taken a restored window out of its minimised state.
void await_shown(const X11& x, std::int64_t hwnd);

// A maximised window is released first and waited for: the window manager keeps such a window
// where it is whatever one asks, and its frame changes with the state. None when it is gone.
std::optional<Target> released(const X11& x, std::int64_t hwnd, const Target& t);

}  // namespace lumbrex::platform
