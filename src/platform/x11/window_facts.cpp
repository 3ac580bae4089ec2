#include "platform/x11/window_facts.hpp"

#include <xcb/res.h>

#include <algorithm>

#include "platform/frame_math.hpp"
#include "platform/text.hpp"

namespace lumbrex::platform {
namespace {

constexpr std::uint32_t kNameUnits = 16384;  // 64 KiB of title is more than any bar shows
constexpr std::uint32_t kListUnits = 64;

struct Cookies {
  xcb_get_window_attributes_cookie_t attrs{};
  std::optional<xcb_res_query_client_ids_cookie_t> client;
  xcb_get_geometry_cookie_t geometry{};
  xcb_translate_coordinates_cookie_t origin{};
  xcb_get_property_cookie_t extents{}, shadow{}, types{}, states{}, desktop{}, pid{}, net_name{},
      wm_name{}, wm_class{}, wm_state{}, protocols{};
};

std::string decode_wm_name(const X11& x, const xcb_get_property_reply_t* r) {
  std::string raw(until_nul(*bytes8(r)));
  if (r->type == x.ewmh()->UTF8_STRING) return valid_utf8(raw);
  // Compound text without escape sequences is plain ISO 8859-1, which is what nearly every
  // legacy client writes; anything fancier is kept as far as it is valid UTF-8.
  if (r->type == XCB_ATOM_STRING ||
      (r->type == x.icccm().COMPOUND_TEXT && raw.find('\x1b') == std::string::npos))
    return latin1_to_utf8(raw);
  return valid_utf8(raw);
}

void take_legacy(const X11& x, WindowFacts& f, xcb_get_property_cookie_t wm_name,
                 xcb_get_property_cookie_t wm_class) {
  auto legacy = property_reply(x, wm_name);
  if (!f.name && bytes8(legacy.get())) f.name = decode_wm_name(x, legacy.get());
  if (auto cls = bytes8(property_reply(x, wm_class).get())) {
    // "instance\0class\0"; a property without the separator has no class part.
    if (auto nul = cls->find('\0'); nul != std::string::npos)
      f.wm_class = latin1_to_utf8(until_nul(std::string_view(*cls).substr(nul + 1)));
  }
}

std::optional<std::uint32_t> client_pid(const X11& x, xcb_res_query_client_ids_cookie_t cookie) {
  XReply<xcb_res_query_client_ids_reply_t> r(
      xcb_res_query_client_ids_reply(x.conn(), cookie, nullptr));
  if (!r) return std::nullopt;
  for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem;
       xcb_res_client_id_value_next(&it)) {
    if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
    if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
    return *xcb_res_client_id_value_value(it.data);
  }
  return std::nullopt;
}

}  // namespace

bool WindowFacts::has_state(xcb_atom_t a) const {
  return std::find(states.begin(), states.end(), a) != states.end();
}

std::vector<WindowFacts> read_windows(const X11& x, std::span<const xcb_window_t> ids,
                                      const FactsWanted& want, ClientPids* known) {
  xcb_connection_t* c = x.conn();
  const auto* e = x.ewmh();
  std::vector<Cookies> cookies(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    xcb_window_t w = ids[i];
    Cookies& k = cookies[i];
    k.attrs = xcb_get_window_attributes(c, w);
    if (want.geometry) {
      k.geometry = xcb_get_geometry(c, w);
      k.origin = xcb_translate_coordinates(c, w, x.root(), 0, 0);
      k.extents = get_property(x, w, e->_NET_FRAME_EXTENTS, 4);
      k.shadow = get_property(x, w, x.icccm()._GTK_FRAME_EXTENTS, 4);
    }
    if (want.kind) {
      k.types = get_property(x, w, e->_NET_WM_WINDOW_TYPE, kListUnits);
      k.desktop = get_property(x, w, e->_NET_WM_DESKTOP, 1);
    }
    if (want.kind || want.wm_state) k.states = get_property(x, w, e->_NET_WM_STATE, kListUnits);
    if (want.owner) {
      k.pid = get_property(x, w, e->_NET_WM_PID, 1);
      if (x.has_res() && !(known && known->contains(w))) {
        xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        k.client = xcb_res_query_client_ids(c, 1, &spec);
      }
    }
    if (want.title) k.net_name = get_property(x, w, e->_NET_WM_NAME, kNameUnits);
    if (want.legacy) {
      k.wm_name = get_property(x, w, XCB_ATOM_WM_NAME, kNameUnits);
      k.wm_class = get_property(x, w, XCB_ATOM_WM_CLASS, 1024);
    }
    if (want.wm_state) {
      k.wm_state = get_property(x, w, x.icccm().WM_STATE, 2);
      k.protocols = get_property(x, w, e->WM_PROTOCOLS, kListUnits);
    }
  }

  std::vector<WindowFacts> out(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    WindowFacts& f = out[i];
    Cookies& k = cookies[i];
    f.id = ids[i];
    XReply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, k.attrs, nullptr));
    if (attrs) {
      f.exists = true;
      f.viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
      f.override_redirect = attrs->override_redirect != 0;
    }
    if (want.geometry) {
      XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, k.geometry, nullptr));
      XReply<xcb_translate_coordinates_reply_t> o(
          xcb_translate_coordinates_reply(c, k.origin, nullptr));
      f.edges.net = extents_from(values32(property_reply(x, k.extents).get()));
      f.edges.gtk = extents_from(values32(property_reply(x, k.shadow).get()));
      if (g && o) {
        f.edges.border = g->border_width;
        f.frame = visible_frame(o->dst_x, o->dst_y, g->width, g->height, f.edges);
      } else {
        f.exists = false;
      }
    }
    if (want.kind) {
      f.types = values32(property_reply(x, k.types).get());
      f.desktop = first32(property_reply(x, k.desktop).get());
    }
    if (want.kind || want.wm_state) f.states = values32(property_reply(x, k.states).get());
    if (want.owner) {
      f.pid = first32(property_reply(x, k.pid).get());
      std::optional<std::uint32_t> server;
      if (k.client) {
        server = client_pid(x, *k.client);
        if (known && f.exists) known->insert_or_assign(f.id, server);
      } else if (known) {
        if (auto it = known->find(f.id); it != known->end()) server = it->second;
      }
      if (server) f.pid = server;
    }
    if (want.title) {
      if (auto b = bytes8(property_reply(x, k.net_name).get()); b && !until_nul(*b).empty())
        f.name = valid_utf8(until_nul(*b));
    }
    if (want.legacy) take_legacy(x, f, k.wm_name, k.wm_class);
    if (want.wm_state) {
      f.wm_state = first32(property_reply(x, k.wm_state).get());
      f.protocols = values32(property_reply(x, k.protocols).get());
    }
  }
  return out;
}

void fill_legacy_names(const X11& x, std::span<WindowFacts*> windows) {
  std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
  for (WindowFacts* f : windows)
    cookies.emplace_back(get_property(x, f->id, XCB_ATOM_WM_NAME, kNameUnits),
                         get_property(x, f->id, XCB_ATOM_WM_CLASS, 1024));
  for (std::size_t i = 0; i < windows.size(); ++i)
    take_legacy(x, *windows[i], cookies[i].first, cookies[i].second);
}

std::vector<xcb_window_t> front_to_back(const DesktopFacts& d) {
  const auto& order = d.stacking.empty() ? d.clients : d.stacking;
  return {order.rbegin(), order.rend()};
}

DesktopFacts read_desktop(const X11& x) {
  const auto* e = x.ewmh();
  xcb_window_t root = x.root();
  auto check_c = get_property(x, root, e->_NET_SUPPORTING_WM_CHECK, 1);
  auto clients_c = get_property(x, root, e->_NET_CLIENT_LIST, 65536);
  auto stacking_c = get_property(x, root, e->_NET_CLIENT_LIST_STACKING, 65536);
  auto desktop_c = get_property(x, root, e->_NET_CURRENT_DESKTOP, 1);
  auto active_c = get_property(x, root, e->_NET_ACTIVE_WINDOW, 1);

  DesktopFacts d;
  auto check = first32(property_reply(x, check_c).get());
  for (std::uint32_t w : values32(property_reply(x, clients_c).get())) d.clients.push_back(w);
  for (std::uint32_t w : values32(property_reply(x, stacking_c).get())) d.stacking.push_back(w);
  d.current_desktop = first32(property_reply(x, desktop_c).get());
  if (auto a = first32(property_reply(x, active_c).get()); a && *a) d.active = *a;

  // A window manager that died leaves its root properties behind; its check window does not
  // survive it, so the check window pointing at itself is what proves one is running.
  if (check && *check) {
    auto self =
        first32(property_reply(x, get_property(x, *check, e->_NET_SUPPORTING_WM_CHECK, 1)).get());
    d.wm_running = self && *self == *check;
  }
  if (!d.wm_running) d.clients.clear(), d.stacking.clear();
  return d;
}

}  // namespace lumbrex::platform
