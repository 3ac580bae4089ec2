#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "logger/format.hpp"
#include "platform/process_info.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/desktop.hpp"
#include "platform/x11/window_facts.hpp"
#include "platform/x11/window_filter.hpp"
#include "platform/x11/window_model.hpp"
#include "platform/x11/window_ops.hpp"

namespace lumbrex::platform {

ListRules list_rules(const X11& x, const DesktopFacts& d) {
  const auto* e = x.ewmh();
  ListRules r;
  r.own_pid = static_cast<std::uint32_t>(getpid());
  r.current_desktop = d.current_desktop;
  r.type_normal = e->_NET_WM_WINDOW_TYPE_NORMAL;
  r.type_dialog = e->_NET_WM_WINDOW_TYPE_DIALOG;
  r.known_types = {e->_NET_WM_WINDOW_TYPE_DESKTOP,      e->_NET_WM_WINDOW_TYPE_DOCK,
                   e->_NET_WM_WINDOW_TYPE_TOOLBAR,      e->_NET_WM_WINDOW_TYPE_MENU,
                   e->_NET_WM_WINDOW_TYPE_UTILITY,      e->_NET_WM_WINDOW_TYPE_SPLASH,
                   e->_NET_WM_WINDOW_TYPE_DIALOG,       e->_NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
                   e->_NET_WM_WINDOW_TYPE_POPUP_MENU,   e->_NET_WM_WINDOW_TYPE_TOOLTIP,
                   e->_NET_WM_WINDOW_TYPE_NOTIFICATION, e->_NET_WM_WINDOW_TYPE_COMBO,
                   e->_NET_WM_WINDOW_TYPE_DND,          e->_NET_WM_WINDOW_TYPE_NORMAL};
  r.state_above = e->_NET_WM_STATE_ABOVE;
  r.state_below = e->_NET_WM_STATE_BELOW;
  r.state_hidden = e->_NET_WM_STATE_HIDDEN;
  return r;
}

Snapshot read_snapshot(const X11& x, const std::function<void(const DesktopFacts&)>& before_facts,
                       ClientPids* known) {
  DesktopFacts desktop = read_desktop(x);
  if (before_facts) before_facts(desktop);
  std::vector<xcb_window_t> ids = front_to_back(desktop);
  auto facts =
      read_windows(x, ids, {.geometry = true, .kind = true, .title = true, .owner = true}, known);
  // Only the windows there now are worth remembering.
  if (known) {
    const std::unordered_set<xcb_window_t> now(ids.begin(), ids.end());
    std::erase_if(*known, [&](const auto& entry) { return !now.contains(entry.first); });
  }

  Snapshot out;
  for (const WindowFacts& f : facts)
    if (f.exists) out.frames.emplace(f.id, f.frame);

  ListRules rules = list_rules(x, desktop);

  // The older names (and the class, which finds a program's desktop entry) are read for the
  // listed windows only, all in one round trip.
  std::unordered_map<std::uint32_t, ProcessInfo> owners;
  std::vector<WindowFacts*> kept;
  for (WindowFacts& f : facts) {
    if (!listable(f, rules)) continue;
    out.shown.push_back({f.id, *f.pid, *f.frame});
    auto [it, fresh] = owners.try_emplace(*f.pid);
    if (fresh) it->second = process_info(*f.pid);
    kept.push_back(&f);
  }
  fill_legacy_names(x, kept);

  for (const WindowFacts* f : kept)
    if (auto w = win_info(*f, owners[*f->pid])) out.windows.push_back(std::move(*w));
  return out;
}

std::vector<WinInfo> list_windows_fresh() {
  auto x = x11();
  if (!x) return {};
  return read_snapshot(*x).windows;
}

std::vector<WinInfo> X11Desktop::windows() {
  if (auto known = window_model::windows()) return std::move(*known);
  return list_windows_fresh();
}

std::vector<Shown> X11Desktop::shown() {
  if (auto known = window_model::shown()) return std::move(*known);
  auto x = x11();
  if (!x) return {};
  return read_snapshot(*x).shown;
}

void X11Desktop::watch(std::function<void()> on_change) {
  window_model::set_listener(std::move(on_change));
}

std::optional<Rect> X11Desktop::frame(std::int64_t hwnd) {
  auto id = window_id(hwnd);
  if (!id) return std::nullopt;
  if (auto known = window_model::frame(*id)) return *known;
  auto x = x11();
  if (!x) return std::nullopt;
  xcb_window_t one[] = {*id};
  auto facts = read_windows(*x, one, {.geometry = true});
  if (!facts[0].exists) return std::nullopt;
  return facts[0].frame;
}

std::optional<std::uint32_t> X11Desktop::owner(std::int64_t hwnd) {
  auto x = x11();
  if (!x || !find_window(*x, hwnd)) return std::nullopt;
  const xcb_window_t id = static_cast<xcb_window_t>(hwnd);
  auto facts = read_windows(*x, std::span(&id, 1), {.owner = true});
  if (facts.empty()) return std::nullopt;
  return facts[0].pid;
}

std::string X11Desktop::describe(std::int64_t hwnd) {
  auto id = window_id(hwnd);
  auto x = x11();
  if (!id || !x) return "(not a window)";
  xcb_window_t one[] = {*id};
  auto facts = read_windows(*x, one, {.title = true, .legacy = true, .owner = true});
  WindowFacts& f = facts[0];
  if (!f.exists) return "(not a window)";
  std::string owner;
  if (f.pid)
    owner = process_info(*f.pid).name.value_or(f.wm_class.value_or(""));
  else
    owner = f.wm_class.value_or("");
  // Logged by the close check: both are the other program's to choose.
  return "title='" + logger::outside_field(f.name.value_or("")) + "' owner='" +
         logger::outside_field(owner) +
         "' pid=" + (f.pid ? std::to_string(*f.pid) : std::string("-1"));
}

}  // namespace lumbrex::platform
