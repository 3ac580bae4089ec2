#pragma once
// Reading what the layer needs to know about many windows at once. Every request for every
// window is sent before the first reply is read, so a read costs the same few round trips for
// one window or for hundreds; a window that vanished midway simply comes back as not existing.
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/frame_math.hpp"
#include "platform/types.hpp"
#include "platform/x11/connection.hpp"

namespace lumbrex::platform {

struct WindowFacts {
  xcb_window_t id = XCB_WINDOW_NONE;
  bool exists = false;
  bool viewable = false;
  bool override_redirect = false;
  // The visible frame in root coordinates: decorations included, a client-side shadow not.
  std::optional<Rect> frame;
  FrameEdges edges;
  std::vector<xcb_atom_t> types;   // _NET_WM_WINDOW_TYPE, in the window's order of preference
  std::vector<xcb_atom_t> states;  // _NET_WM_STATE
  std::optional<std::uint32_t> desktop;
  // The X server's pid of the client that made the window (X-Resource), else _NET_WM_PID: a
  // window may announce any pid, but the server knows its local clients.
  std::optional<std::uint32_t> pid;
  std::optional<std::string> name;        // _NET_WM_NAME, else WM_NAME; valid UTF-8
  std::optional<std::string> wm_class;    // the class part of WM_CLASS; valid UTF-8
  std::optional<std::uint32_t> wm_state;  // ICCCM WM_STATE (1 normal, 3 iconic)
  std::vector<xcb_atom_t> protocols;      // WM_PROTOCOLS

  bool has_state(xcb_atom_t a) const;
};

struct FactsWanted {
  bool geometry = false;  // frame, edges
  bool kind = false;      // viewable, types, states, desktop
  bool title = false;     // name from _NET_WM_NAME
  bool legacy = false;    // name from WM_NAME when _NET_WM_NAME is missing, wm_class
  bool owner = false;     // pid: one X-Resource question per window not in ClientPids
  bool wm_state = false;  // wm_state, protocols
};

// The X-Resource answers already had, by window: the client that made a window stays the same
// while the window exists, so a caller that follows windows (the live model) asks once per
// window. None inside: the server could not tell (a remote client).
using ClientPids = std::unordered_map<xcb_window_t, std::optional<std::uint32_t>>;

// With known, the pids come from it where it has them, and what the server answers for an
// existing window is added to it.
std::vector<WindowFacts> read_windows(const X11& x, std::span<const xcb_window_t> ids,
                                      const FactsWanted& want, ClientPids* known = nullptr);

// Reads WM_NAME and WM_CLASS of these windows: the older names, needed only for windows that
// lack _NET_WM_NAME or whose owner /proc cannot name. One round trip for all of them.
void fill_legacy_names(const X11& x, std::span<WindowFacts*> windows);

// Root properties that describe the window manager's view of the desktop.
struct DesktopFacts {
  bool wm_running = false;             // a window manager answers the EWMH supporting check
  std::vector<xcb_window_t> clients;   // _NET_CLIENT_LIST, in mapping order
  std::vector<xcb_window_t> stacking;  // _NET_CLIENT_LIST_STACKING, bottom to top
  std::optional<std::uint32_t> current_desktop;
  std::optional<xcb_window_t> active;
};

// The managed windows, front-most first. Window managers that keep no stacking list (dwm, for
// one) still keep the client list; its newest-last order is the best guess there is.
std::vector<xcb_window_t> front_to_back(const DesktopFacts& d);

DesktopFacts read_desktop(const X11& x);

}  // namespace lumbrex::platform
