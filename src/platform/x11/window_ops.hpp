#pragma once
// The small set of things the layer does to another application's window. With a window
// manager running, every change is a request to it (EWMH/ICCCM client messages), so its
// placement rules, frames and focus policy stay in charge; without one, the window is
// configured directly.
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/connection.hpp"
#include "platform/x11/window_facts.hpp"
#include "util/result.hpp"

namespace lumbrex::platform {

struct Target {
  xcb_window_t id = XCB_WINDOW_NONE;
  bool wm = false;  // a window manager runs
  FrameEdges edges;
  bool viewable = false;
  bool iconic = false;
  bool maximized = false;  // either direction, or full screen
  bool deletable = false;  // lists WM_DELETE_WINDOW
};

// The window, when it is still a managed client (any mapped-or-not top-level window that is
// not override-redirect when no window manager runs).
std::optional<Target> find_window(const X11& x, std::int64_t hwnd);

// Sets the visible frame's top-left corner, and its size when given (window_facts.hpp). Both are
// turned into the request for the client with the edges read by find_window.
struct Size {
  int w = 0, h = 0;
};
void set_frame(const X11& x, const Target& t, int left, int top, std::optional<Size> size);
void set_frame_size(const X11& x, const Target& t, Size size);

// Takes a maximised or full-screen window back to normal: the window manager keeps such a
// window where it is whatever one asks.
void unmaximize(const X11& x, const Target& t);
void minimize(const X11& x, const Target& t);
// Maps a minimised window again; a window that is not minimised is left as it is (a window
// its application withdrew must stay hidden).
void restore(const X11& x, const Target& t);
void raise(const X11& x, const Target& t);
void activate(const X11& x, const Target& t);

// Whether the window lists WM_DELETE_WINDOW in WM_PROTOCOLS (f read with wm_state): only such a
// window can be asked to close. The second reads it; none when the window does not exist.
bool takes_delete(const X11& x, const WindowFacts& f);
std::optional<bool> takes_delete(const X11& x, xcb_window_t id);

// Asks the application to close the window (WM_DELETE_WINDOW); never kills it.
Status request_close(const X11& x, const Target& t);

// Minimises every window of the list that is a managed client, in one pass.
void minimize_all(const X11& x, const std::vector<std::int64_t>& hwnds);

}  // namespace lumbrex::platform
