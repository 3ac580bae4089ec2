#include "platform/x11/window_ops.hpp"

#include <algorithm>
#include <array>

#include "platform/failure_texts.hpp"
#include "util/i18n.hpp"

namespace lumbrex::platform {
namespace {

constexpr std::uint32_t kSourcePager = 2;  // requests on the user's behalf, honoured at once
constexpr std::uint32_t kIconicState = 3;

void to_root(const X11& x, xcb_window_t w, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
  xcb_ewmh_send_client_message(x.conn(), w, x.root(), type, sizeof data, data.data());
}

bool is_client(const DesktopFacts& d, xcb_window_t id) {
  return std::find(d.clients.begin(), d.clients.end(), id) != d.clients.end();
}

Target target_from(const X11& x, const DesktopFacts& d, const WindowFacts& f) {
  const auto* e = x.ewmh();
  Target t;
  t.id = f.id;
  t.wm = d.wm_running;
  t.edges = f.edges;
  t.viewable = f.viewable;
  t.iconic = f.wm_state == kIconicState || f.has_state(e->_NET_WM_STATE_HIDDEN);
  t.maximized = f.has_state(e->_NET_WM_STATE_MAXIMIZED_VERT) ||
                f.has_state(e->_NET_WM_STATE_MAXIMIZED_HORZ) ||
                f.has_state(e->_NET_WM_STATE_FULLSCREEN);
  t.deletable = takes_delete(x, f);
  return t;
}

void move_resize(const X11& x, const Target& t, std::optional<std::pair<int, int>> visible_pos,
                 std::optional<Size> size) {
  std::optional<std::pair<int, int>> pos;
  std::optional<Size> inner;
  if (visible_pos) {
    FrameRequest r = frame_request(visible_pos->first, visible_pos->second, 1, 1, t.edges);
    pos = std::pair{r.x, r.y};
  }
  if (size) {
    FrameRequest r = frame_request(0, 0, size->w, size->h, t.edges);
    inner = Size{r.w, r.h};
  }
  if (t.wm) {
    std::uint32_t flags = XCB_GRAVITY_NORTH_WEST | (kSourcePager << 12);
    if (pos) flags |= XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y;
    if (inner) flags |= XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT;
    to_root(x, t.id, x.ewmh()->_NET_MOVERESIZE_WINDOW,
            {flags, static_cast<std::uint32_t>(pos ? pos->first : 0),
             static_cast<std::uint32_t>(pos ? pos->second : 0),
             static_cast<std::uint32_t>(inner ? inner->w : 0),
             static_cast<std::uint32_t>(inner ? inner->h : 0)});
  } else {
    std::uint16_t mask = 0;
    std::vector<std::uint32_t> values;
    if (pos) {
      mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
      values.push_back(static_cast<std::uint32_t>(pos->first));
      values.push_back(static_cast<std::uint32_t>(pos->second));
    }
    if (inner) {
      mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
      values.push_back(static_cast<std::uint32_t>(inner->w));
      values.push_back(static_cast<std::uint32_t>(inner->h));
    }
    xcb_configure_window(x.conn(), t.id, mask, values.data());
  }
  x.flush();
}

}  // namespace

std::optional<Target> find_window(const X11& x, std::int64_t hwnd) {
  auto id = window_id(hwnd);
  if (!id || *id == x.root()) return std::nullopt;
  DesktopFacts d = read_desktop(x);
  if (d.wm_running && !is_client(d, *id)) return std::nullopt;
  xcb_window_t one[] = {*id};
  auto facts = read_windows(x, one, {.geometry = true, .wm_state = true});
  const WindowFacts& f = facts[0];
  if (!f.exists || (!d.wm_running && f.override_redirect)) return std::nullopt;
  return target_from(x, d, f);
}

void set_frame(const X11& x, const Target& t, int left, int top, std::optional<Size> size) {
  move_resize(x, t, std::pair{left, top}, size);
}

void unmaximize(const X11& x, const Target& t) {
  if (!t.wm || !t.maximized) return;
  const auto* e = x.ewmh();
  to_root(x, t.id, e->_NET_WM_STATE,
          {XCB_EWMH_WM_STATE_REMOVE, e->_NET_WM_STATE_MAXIMIZED_VERT,
           e->_NET_WM_STATE_MAXIMIZED_HORZ, kSourcePager, 0});
  to_root(x, t.id, e->_NET_WM_STATE,
          {XCB_EWMH_WM_STATE_REMOVE, e->_NET_WM_STATE_FULLSCREEN, 0, kSourcePager, 0});
  x.flush();
}

void set_frame_size(const X11& x, const Target& t, Size size) {
  move_resize(x, t, std::nullopt, size);
}

void minimize(const X11& x, const Target& t) {
  to_root(x, t.id, x.icccm().WM_CHANGE_STATE, {kIconicState, 0, 0, 0, 0});
  x.flush();
}

void restore(const X11& x, const Target& t) {
  if (!t.iconic) return;
  xcb_map_window(x.conn(), t.id);
  x.flush();
}

void raise(const X11& x, const Target& t) {
  if (t.wm) {
    to_root(x, t.id, x.ewmh()->_NET_RESTACK_WINDOW,
            {kSourcePager, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
  } else {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x.conn(), t.id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  x.flush();
}

void activate(const X11& x, const Target& t) {
  if (t.wm) {
    to_root(x, t.id, x.ewmh()->_NET_ACTIVE_WINDOW,
            {kSourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0});
  } else if (t.viewable) {
    xcb_set_input_focus(x.conn(), XCB_INPUT_FOCUS_POINTER_ROOT, t.id, XCB_CURRENT_TIME);
  }
  x.flush();
}

bool takes_delete(const X11& x, const WindowFacts& f) {
  return std::find(f.protocols.begin(), f.protocols.end(), x.icccm().WM_DELETE_WINDOW) !=
         f.protocols.end();
}

std::optional<bool> takes_delete(const X11& x, xcb_window_t id) {
  xcb_window_t one[] = {id};
  const WindowFacts f = read_windows(x, one, {.wm_state = true}).front();
  if (!f.exists) return std::nullopt;
  return takes_delete(x, f);
}

Status request_close(const X11& x, const Target& t) {
  if (!t.deletable) return fail(_(kCloseFailed));
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = t.id;
  ev.type = x.ewmh()->WM_PROTOCOLS;
  ev.data.data32[0] = x.icccm().WM_DELETE_WINDOW;
  ev.data.data32[1] = XCB_CURRENT_TIME;
  // An empty event mask delivers the message to the window's own client, as ICCCM asks.
  auto cookie = xcb_send_event_checked(x.conn(), 0, t.id, XCB_EVENT_MASK_NO_EVENT,
                                       reinterpret_cast<const char*>(&ev));
  if (xcb_generic_error_t* err = xcb_request_check(x.conn(), cookie)) {
    std::free(err);
    return fail(_(kCloseFailed));
  }
  if (x.broken()) return fail(_(kCloseFailed));
  return ok();
}

void minimize_all(const X11& x, const std::vector<std::int64_t>& hwnds) {
  DesktopFacts d = read_desktop(x);
  for (std::int64_t hwnd : hwnds) {
    auto id = window_id(hwnd);
    if (!id || (d.wm_running && !is_client(d, *id))) continue;
    to_root(x, *id, x.icccm().WM_CHANGE_STATE, {kIconicState, 0, 0, 0, 0});
  }
  x.flush();
}

}  // namespace lumbrex::platform
