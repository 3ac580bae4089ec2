#include "platform/x11/connection.hpp"

#include <xcb/randr.h>
#include <xcb/res.h>

#include <array>
#include <cstring>
#include <mutex>

namespace lumbrex::platform {
namespace {

std::mutex g_mu;
std::shared_ptr<X11> g_x11;

constexpr std::array<const char*, 5> kIcccmNames = {
    "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "COMPOUND_TEXT", "_GTK_FRAME_EXTENTS"};

}  // namespace

X11::~X11() {
  if (ewmh_ready_) xcb_ewmh_connection_wipe(&ewmh_);
  if (c_) xcb_disconnect(c_);
}

void X11::drain() const {
  while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
}

std::shared_ptr<X11> open_x11() {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  std::shared_ptr<X11> x(new X11());
  x->c_ = c;
  if (xcb_connection_has_error(c)) return nullptr;
  x->screen_ = screen;

  // One batch: the EWMH atoms, our own atoms and the extension queries all go out before the
  // first reply is read.
  xcb_intern_atom_cookie_t* ewmh_cookies = xcb_ewmh_init_atoms(c, &x->ewmh_);
  std::array<xcb_intern_atom_cookie_t, kIcccmNames.size()> own{};
  for (std::size_t i = 0; i < own.size(); ++i)
    own[i] = xcb_intern_atom(c, 0, std::strlen(kIcccmNames[i]), kIcccmNames[i]);
  xcb_prefetch_extension_data(c, &xcb_res_id);
  xcb_prefetch_extension_data(c, &xcb_randr_id);

  if (!ewmh_cookies || !xcb_ewmh_init_atoms_replies(&x->ewmh_, ewmh_cookies, nullptr))
    return nullptr;
  x->ewmh_ready_ = true;
  xcb_atom_t* slots[] = {&x->icccm_.WM_DELETE_WINDOW, &x->icccm_.WM_CHANGE_STATE,
                         &x->icccm_.WM_STATE, &x->icccm_.COMPOUND_TEXT,
                         &x->icccm_._GTK_FRAME_EXTENTS};
  for (std::size_t i = 0; i < own.size(); ++i) {
    XReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, own[i], nullptr));
    if (!r) return nullptr;
    *slots[i] = r->atom;
  }
  if (screen < 0 || screen >= x->ewmh_.nb_screens) return nullptr;
  x->root_ = x->ewmh_.screens[screen]->root;

  // Requests of an absent extension would shut the connection down, so the versions are only
  // asked for once the server has said the extension exists.
  const auto* res = xcb_get_extension_data(c, &xcb_res_id);
  const auto* randr = xcb_get_extension_data(c, &xcb_randr_id);
  std::optional<xcb_res_query_version_cookie_t> res_v;
  std::optional<xcb_randr_query_version_cookie_t> randr_v;
  if (res && res->present) res_v = xcb_res_query_version(c, 1, 2);
  if (randr && randr->present) randr_v = xcb_randr_query_version(c, 1, 5);
  if (res_v) {
    XReply<xcb_res_query_version_reply_t> r(xcb_res_query_version_reply(c, *res_v, nullptr));
    x->has_res_ = r && (r->server_major > 1 || (r->server_major == 1 && r->server_minor >= 2));
  }
  if (randr_v) {
    XReply<xcb_randr_query_version_reply_t> r(xcb_randr_query_version_reply(c, *randr_v, nullptr));
    x->has_monitors_ =
        r && (r->major_version > 1 || (r->major_version == 1 && r->minor_version >= 5));
  }
  if (x->broken()) return nullptr;
  return x;
}

std::shared_ptr<X11> x11() {
  std::shared_ptr<X11> x;
  {
    std::lock_guard lock(g_mu);
    if (g_x11 && g_x11->broken()) g_x11.reset();
    if (!g_x11) g_x11 = open_x11();
    x = g_x11;
  }
  if (x) x->drain();
  return x;
}

std::optional<xcb_window_t> window_id(std::int64_t hwnd) {
  if (hwnd <= 0 || hwnd > 0xFFFFFFFFll) return std::nullopt;
  return static_cast<xcb_window_t>(hwnd);
}

xcb_get_property_cookie_t get_property(const X11& x, xcb_window_t w, xcb_atom_t prop,
                                       std::uint32_t max_units) {
  return xcb_get_property(x.conn(), 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, max_units);
}

XReply<xcb_get_property_reply_t> property_reply(const X11& x, xcb_get_property_cookie_t c) {
  // A window that vanished answers with an error, which the null error slot discards.
  return XReply<xcb_get_property_reply_t>(xcb_get_property_reply(x.conn(), c, nullptr));
}

std::vector<std::uint32_t> values32(const xcb_get_property_reply_t* r) {
  if (!r || r->type == XCB_ATOM_NONE || r->format != 32) return {};
  auto* v = static_cast<const std::uint32_t*>(
      xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(r)));
  int n = xcb_get_property_value_length(r) / 4;
  return std::vector<std::uint32_t>(v, v + n);
}

std::optional<std::uint32_t> first32(const xcb_get_property_reply_t* r) {
  if (!r || r->type == XCB_ATOM_NONE || r->format != 32 || xcb_get_property_value_length(r) < 4)
    return std::nullopt;
  return *static_cast<const std::uint32_t*>(
      xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(r)));
}

std::optional<std::string> bytes8(const xcb_get_property_reply_t* r) {
  if (!r || r->type == XCB_ATOM_NONE || r->format != 8) return std::nullopt;
  auto* v =
      static_cast<const char*>(xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(r)));
  return std::string(v, static_cast<std::size_t>(xcb_get_property_value_length(r)));
}

}  // namespace lumbrex::platform
