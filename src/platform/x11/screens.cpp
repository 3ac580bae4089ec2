#include <xcb/randr.h>

#include <algorithm>

#include "platform/frame_math.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/desktop.hpp"
#include "platform/x11/window_facts.hpp"

namespace lumbrex::platform {
namespace {

struct Monitor {
  std::uint32_t id;
  bool primary;
  Box frame;
};

// The docks' reservations: struts of the clients that are on screen now.
std::vector<Strut> dock_struts(const X11& x, const std::vector<xcb_window_t>& clients, int root_w,
                               int root_h) {
  const auto* e = x.ewmh();
  struct Cookies {
    xcb_get_window_attributes_cookie_t attrs;
    xcb_get_property_cookie_t partial, plain;
  };
  std::vector<Cookies> cookies;
  cookies.reserve(clients.size());
  for (xcb_window_t w : clients)
    cookies.push_back({xcb_get_window_attributes(x.conn(), w),
                       get_property(x, w, e->_NET_WM_STRUT_PARTIAL, 12),
                       get_property(x, w, e->_NET_WM_STRUT, 4)});
  std::vector<Strut> out;
  for (Cookies& k : cookies) {
    XReply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(x.conn(), k.attrs, nullptr));
    auto partial = values32(property_reply(x, k.partial).get());
    auto plain = values32(property_reply(x, k.plain).get());
    if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    auto s = strut_from(partial.size() >= 12 ? partial : plain, root_w, root_h);
    if (s) out.push_back(*s);
  }
  return out;
}

}  // namespace

std::vector<ScreenInfo> X11Desktop::screens() {
  auto x = x11();
  if (!x) return {};
  xcb_connection_t* c = x->conn();
  auto root_c = xcb_get_geometry(c, x->root());
  std::optional<xcb_randr_get_monitors_cookie_t> mon_c;
  if (x->has_monitors()) mon_c = xcb_randr_get_monitors(c, x->root(), 1);
  auto workarea_c = get_property(*x, x->root(), x->ewmh()->_NET_WORKAREA, 4 * 64);
  DesktopFacts desktop = read_desktop(*x);

  XReply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c, root_c, nullptr));
  auto workarea = values32(property_reply(*x, workarea_c).get());
  if (!root) return {};
  const int root_w = root->width, root_h = root->height;

  std::vector<Monitor> monitors;
  if (mon_c) {
    XReply<xcb_randr_get_monitors_reply_t> r(xcb_randr_get_monitors_reply(c, *mon_c, nullptr));
    if (r) {
      std::uint32_t index = 0;
      for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
           xcb_randr_monitor_info_next(&it), ++index) {
        const xcb_randr_monitor_info_t* m = it.data;
        if (m->width == 0 || m->height == 0) continue;
        std::uint32_t id = index;
        if (xcb_randr_monitor_info_outputs_length(m) > 0) id = xcb_randr_monitor_info_outputs(m)[0];
        monitors.push_back({id, m->primary != 0, {m->x, m->y, m->width, m->height}});
      }
    }
  }
  if (monitors.empty()) monitors.push_back({0, true, {0, 0, root_w, root_h}});
  // The primary monitor plays the part of the screen with the menu bar: first in the list.
  std::stable_partition(monitors.begin(), monitors.end(),
                        [](const Monitor& m) { return m.primary; });

  // Without a window manager there is no client list to find docks in; _NET_WORKAREA, left by
  // whatever set it, is then all there is.
  std::vector<Strut> struts;
  if (desktop.wm_running) struts = dock_struts(*x, desktop.clients, root_w, root_h);
  std::optional<Box> net_workarea;
  if (workarea.size() >= 4) {
    std::size_t d = desktop.current_desktop.value_or(0);
    if (workarea.size() < 4 * (d + 1)) d = 0;
    net_workarea = Box{cardinal(workarea[4 * d]), cardinal(workarea[4 * d + 1]),
                       cardinal(workarea[4 * d + 2]), cardinal(workarea[4 * d + 3])};
  }

  std::vector<ScreenInfo> out;
  for (const Monitor& m : monitors) {
    const Box work = work_area(m.frame, struts, net_workarea, root_w, root_h);
    out.push_back(screen_info(m.id, m.frame, work));
  }
  return out;
}

}  // namespace lumbrex::platform
