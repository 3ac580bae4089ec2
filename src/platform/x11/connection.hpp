#pragma once
// The platform layer's own X connection: separate from GDK's, usable from any thread (XCB is
// thread-safe), with every atom the layer needs interned once when it opens.
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumbrex::platform {

// ICCCM atoms, and GTK's shadow extents, that the EWMH helper does not intern for us.
struct IcccmAtoms {
  xcb_atom_t WM_DELETE_WINDOW = XCB_ATOM_NONE;
  xcb_atom_t WM_CHANGE_STATE = XCB_ATOM_NONE;
  xcb_atom_t WM_STATE = XCB_ATOM_NONE;
  xcb_atom_t COMPOUND_TEXT = XCB_ATOM_NONE;
  xcb_atom_t _GTK_FRAME_EXTENTS = XCB_ATOM_NONE;
};

class X11 {
 public:
  X11(const X11&) = delete;
  X11& operator=(const X11&) = delete;
  ~X11();

  xcb_connection_t* conn() const { return c_; }
  // The EWMH helper takes a non-const pointer even for requests that change nothing.
  xcb_ewmh_connection_t* ewmh() const { return &ewmh_; }
  const IcccmAtoms& icccm() const { return icccm_; }
  int screen() const { return screen_; }
  xcb_window_t root() const { return root_; }
  // X-Resource 1.2 (client pids) and RandR 1.5 (monitors) are optional on a server.
  bool has_res() const { return has_res_; }
  bool has_monitors() const { return has_monitors_; }
  bool broken() const { return xcb_connection_has_error(c_) != 0; }

  // Errors of requests sent without a reply land in the event queue; nobody reads events on
  // this connection, so they are thrown away here before each operation.
  void drain() const;
  // Pushes queued requests to the server without waiting for anything.
  void flush() const { xcb_flush(c_); }

 private:
  friend std::shared_ptr<X11> open_x11();
  X11() = default;

  xcb_connection_t* c_ = nullptr;
  mutable xcb_ewmh_connection_t ewmh_{};
  bool ewmh_ready_ = false;
  IcccmAtoms icccm_;
  int screen_ = 0;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  bool has_res_ = false;
  bool has_monitors_ = false;
};

// The shared connection, opened on first use and reopened after the server went away; null
// while no display can be reached. Holding the pointer keeps that connection alive.
std::shared_ptr<X11> x11();

// Opens a fresh connection (tests and benchmarks use their own).
std::shared_ptr<X11> open_x11();

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XReply = std::unique_ptr<T, FreeDeleter>;

// X ids are 32-bit; anything else a page sends cannot name a window.
std::optional<xcb_window_t> window_id(std::int64_t hwnd);

// Property reads. Whole properties up to the given number of 32-bit units.
xcb_get_property_cookie_t get_property(const X11& x, xcb_window_t w, xcb_atom_t prop,
                                       std::uint32_t max_units = 1024);
XReply<xcb_get_property_reply_t> property_reply(const X11& x, xcb_get_property_cookie_t c);

// Format-32 values (CARDINAL, ATOM, WINDOW); empty when absent or of another format.
std::vector<std::uint32_t> values32(const xcb_get_property_reply_t* r);
std::optional<std::uint32_t> first32(const xcb_get_property_reply_t* r);
// Format-8 bytes as they are; none when the property is absent.
std::optional<std::string> bytes8(const xcb_get_property_reply_t* r);

}  // namespace lumbrex::platform
