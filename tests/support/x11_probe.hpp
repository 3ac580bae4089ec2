#pragma once
// Reading and poking the display from a test, on a connection of the test's own and without
// the code under test: what the window manager really did, told by its own windows.
#include <xcb/xcb.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace lumbrex::testing {

class Probe {
 public:
  Probe();
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  xcb_connection_t* conn() const { return c_; }
  xcb_window_t root() const { return root_; }
  xcb_atom_t atom(const std::string& name);
  // A 32-bit property's values; empty when it is missing or of another format.
  std::vector<std::uint32_t> property32(xcb_window_t w, xcb_atom_t prop);

  // The window manager's frame around the window (the window itself when it has none), read
  // from the frame window's own geometry.
  std::optional<platform::Rect> frame_rect(std::int64_t id);
  // What the user sees of the window: its geometry in root coordinates, grown by the window
  // manager's _NET_FRAME_EXTENTS and the border, less the shadow in _GTK_FRAME_EXTENTS.
  std::optional<platform::Rect> visible_frame(std::int64_t id);
  bool managed(std::int64_t id);  // listed in _NET_CLIENT_LIST
  bool viewable(std::int64_t id);
  bool has_state(std::int64_t id, const std::string& state);  // e.g. "_NET_WM_STATE_HIDDEN"
  bool exists(std::int64_t id);

  // A round trip through the window manager: true once it has handled every request this probe
  // sent before the call. It answers _NET_REQUEST_FRAME_EXTENTS for a window of the probe's in
  // the order it reads its events, as i3's test suite uses its sync message.
  bool sync_window_manager();
  // Whether no managed window's frame is in the middle of a minimise or restore animation
  // (openbox shrinks the frame to its title bar and moves it for a tenth of a second or so):
  // a frame is shown exactly when its window is not minimised, at its full height.
  bool frames_at_rest();

  // An id that names no window and, being from this connection's own range, never will while
  // the probe lives (the server hands a closed client's ids to the next one).
  std::int64_t unused_id() { return xcb_generate_id(c_); }

  // A window of the test process itself, mapped and managed when this returns (0 on failure).
  std::int64_t own_window(const std::string& title, bool announce_pid);
  void destroy(std::int64_t id);

  // Asks the window manager to minimise the window, as a pager would.
  void minimize(std::int64_t id);
  // Asks the window manager to bring the window forward and focus it, as a pager would.
  void activate(std::int64_t id);
  void set_current_desktop(std::uint32_t desktop);
  // What another program (or its user) may do to a window, as the window manager hears it.
  void set_title(std::int64_t id, const std::string& title);  // _NET_WM_NAME
  void set_cardinal(std::int64_t id, const std::string& property, std::uint32_t value);
  void set_cardinals(std::int64_t id, const std::string& property,
                     const std::vector<std::uint32_t>& values);
  void delete_property(std::int64_t id, const std::string& property);
  void set_atoms(std::int64_t id, const std::string& property,
                 const std::vector<std::string>& atom_names);
  void move_resize(std::int64_t id, const platform::Rect& frame);  // _NET_MOVERESIZE_WINDOW
  void to_desktop(std::int64_t id, std::uint32_t desktop);         // _NET_WM_DESKTOP
  void add_state(std::int64_t id, const std::string& state);       // _NET_WM_STATE, added
  void restore(std::int64_t id);                                   // maps it again

 private:
  void to_root(std::int64_t window, const std::string& type,
               std::initializer_list<std::uint32_t> data);
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
};

}  // namespace lumbrex::testing

namespace lumbrex::platform {
// How a test failure shows a rectangle.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
}  // namespace lumbrex::platform
