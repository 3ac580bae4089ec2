#include "x11_probe.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "x11_fixture.hpp"

namespace lumbrex::testing {
namespace {

template <class T>
struct Freed {
  T* p;
  explicit Freed(T* ptr) : p(ptr) {}
  ~Freed() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

}  // namespace

Probe::Probe() {
  int screen = 0;
  c_ = xcb_connect(nullptr, &screen);
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
  for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
  root_ = it.data ? it.data->root : 0;
}

Probe::~Probe() { xcb_disconnect(c_); }

xcb_atom_t Probe::atom(const std::string& name) {
  Freed r(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, name.size(), name.c_str()), nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<std::uint32_t> Probe::property32(xcb_window_t w, xcb_atom_t prop) {
  Freed r(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536), nullptr));
  if (!r || r->format != 32) return {};
  auto* v = static_cast<std::uint32_t*>(xcb_get_property_value(r.p));
  return {v, v + xcb_get_property_value_length(r.p) / 4};
}

std::optional<platform::Rect> Probe::frame_rect(std::int64_t id) {
  xcb_window_t w = static_cast<xcb_window_t>(id);
  for (;;) {
    Freed tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
    if (!tree) return std::nullopt;
    if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) break;
    w = tree->parent;
  }
  Freed g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
  if (!g) return std::nullopt;
  return platform::Rect{g->x, g->y, g->width + 2 * g->border_width,
                        g->height + 2 * g->border_width};
}

std::optional<platform::Rect> Probe::visible_frame(std::int64_t id) {
  const auto w = static_cast<xcb_window_t>(id);
  Freed g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
  Freed at(
      xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr));
  if (!g || !at) return std::nullopt;
  auto four = [&](const char* name) {
    auto v = property32(w, atom(name));
    v.resize(4, 0);
    return v;
  };
  const auto net = four("_NET_FRAME_EXTENTS");  // left, right, top, bottom
  const auto gtk = four("_GTK_FRAME_EXTENTS");
  const int b = g->border_width;
  return platform::Rect{at->dst_x - b - int(net[0]) + int(gtk[0]),
                        at->dst_y - b - int(net[2]) + int(gtk[2]),
                        g->width + 2 * b + int(net[0] + net[1]) - int(gtk[0] + gtk[1]),
                        g->height + 2 * b + int(net[2] + net[3]) - int(gtk[2] + gtk[3])};
}

bool Probe::managed(std::int64_t id) {
  auto list = property32(root_, atom("_NET_CLIENT_LIST"));
  return std::find(list.begin(), list.end(), static_cast<std::uint32_t>(id)) != list.end();
}

bool Probe::viewable(std::int64_t id) {
  Freed a(xcb_get_window_attributes_reply(
      c_, xcb_get_window_attributes(c_, static_cast<xcb_window_t>(id)), nullptr));
  return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool Probe::exists(std::int64_t id) {
  Freed a(xcb_get_window_attributes_reply(
      c_, xcb_get_window_attributes(c_, static_cast<xcb_window_t>(id)), nullptr));
  return static_cast<bool>(a);
}

bool Probe::has_state(std::int64_t id, const std::string& state) {
  auto states = property32(static_cast<xcb_window_t>(id), atom("_NET_WM_STATE"));
  return std::find(states.begin(), states.end(), atom(state)) != states.end();
}

std::int64_t Probe::own_window(const std::string& title, bool announce_pid) {
  xcb_window_t w = xcb_generate_id(c_);
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
  // Painted by the server: XWayland shows a window to its compositor only once it has content.
  const std::uint32_t back = it.data->white_pixel;
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 10, 10, 200, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, XCB_CW_BACK_PIXEL, &back);
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                      title.size(), title.data());
  const char cls[] = "own\0Own";
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      sizeof cls, cls);
  if (announce_pid) {
    std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
  }
  xcb_map_window(c_, w);
  xcb_flush(c_);
  if (!wait_until([&] { return managed(w) && viewable(w); }, 20s)) return 0;
  return w;
}

void Probe::destroy(std::int64_t id) {
  xcb_destroy_window(c_, static_cast<xcb_window_t>(id));
  xcb_flush(c_);
}

bool Probe::sync_window_manager() {
  const xcb_window_t w = xcb_generate_id(c_);
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  to_root(w, "_NET_REQUEST_FRAME_EXTENTS", {});
  const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
  const bool answered = wait_until([&] { return !property32(w, extents).empty(); });
  xcb_destroy_window(c_, w);
  xcb_flush(c_);
  return answered;
}

bool Probe::frames_at_rest() {
  const xcb_atom_t wm_state = atom("WM_STATE");
  for (std::uint32_t id : property32(root_, atom("_NET_CLIENT_LIST"))) {
    xcb_window_t frame = id;
    for (;;) {
      Freed tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, frame), nullptr));
      if (!tree) break;  // gone meanwhile: the next look has a new list
      if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) break;
      frame = tree->parent;
    }
    if (frame == id) continue;  // not framed: nothing to animate
    Freed attrs(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, frame), nullptr));
    Freed outer(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, frame), nullptr));
    Freed inner(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, id), nullptr));
    if (!attrs || !outer || !inner) continue;
    const bool shown = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    const auto state = property32(id, wm_state);
    const bool iconic = !state.empty() && state[0] == 3;
    if (iconic && shown) return false;
    if (shown && outer->height < inner->height) return false;
  }
  return true;
}

void Probe::minimize(std::int64_t id) { to_root(id, "WM_CHANGE_STATE", {3 /* IconicState */}); }

void Probe::to_root(std::int64_t window, const std::string& type,
                    std::initializer_list<std::uint32_t> data) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = static_cast<xcb_window_t>(window);
  ev.type = atom(type);
  std::copy(data.begin(), data.end(), ev.data.data32);
  xcb_send_event(c_, 0, root_,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c_);
}

void Probe::activate(std::int64_t id) { to_root(id, "_NET_ACTIVE_WINDOW", {2, 0, 0}); }

void Probe::set_current_desktop(std::uint32_t desktop) {
  to_root(root_, "_NET_CURRENT_DESKTOP", {desktop});
}

void Probe::set_title(std::int64_t id, const std::string& title) {
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(id),
                      atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                      static_cast<std::uint32_t>(title.size()), title.data());
  xcb_flush(c_);
}

void Probe::set_cardinal(std::int64_t id, const std::string& property, std::uint32_t value) {
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(id), atom(property),
                      XCB_ATOM_CARDINAL, 32, 1, &value);
  xcb_flush(c_);
}

void Probe::set_cardinals(std::int64_t id, const std::string& property,
                          const std::vector<std::uint32_t>& values) {
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(id), atom(property),
                      XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(values.size()),
                      values.data());
  xcb_flush(c_);
}

void Probe::delete_property(std::int64_t id, const std::string& property) {
  xcb_delete_property(c_, static_cast<xcb_window_t>(id), atom(property));
  xcb_flush(c_);
}

void Probe::set_atoms(std::int64_t id, const std::string& property,
                      const std::vector<std::string>& atom_names) {
  std::vector<xcb_atom_t> atoms;
  for (const auto& name : atom_names) atoms.push_back(atom(name));
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(id), atom(property),
                      XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()), atoms.data());
  xcb_flush(c_);
}

void Probe::move_resize(std::int64_t id, const platform::Rect& f) {
  // North-west gravity, x y w h given, from a pager.
  to_root(id, "_NET_MOVERESIZE_WINDOW",
          {1u | (0xFu << 8) | (2u << 12), static_cast<std::uint32_t>(f.x),
           static_cast<std::uint32_t>(f.y), static_cast<std::uint32_t>(f.w),
           static_cast<std::uint32_t>(f.h)});
}

void Probe::to_desktop(std::int64_t id, std::uint32_t desktop) {
  to_root(id, "_NET_WM_DESKTOP", {desktop, 2});
}

void Probe::add_state(std::int64_t id, const std::string& state) {
  to_root(id, "_NET_WM_STATE", {1, atom(state), 0, 2});
}

void Probe::restore(std::int64_t id) {
  xcb_map_window(c_, static_cast<xcb_window_t>(id));
  xcb_flush(c_);
}

}  // namespace lumbrex::testing
