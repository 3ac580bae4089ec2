#include "platform/window_filter.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace lumbrex::platform {

bool ordinary_layer(const WindowFacts& f, const ListRules& rules) {
  if (f.has_state(rules.state_above) || f.has_state(rules.state_below)) return false;
  for (xcb_atom_t t : f.types) {
    if (std::find(rules.known_types.begin(), rules.known_types.end(), t) == rules.known_types.end())
      continue;
    return t == rules.type_normal || t == rules.type_dialog;
  }
  return true;
}

bool shown_ordinary(const WindowFacts& f, const ListRules& rules) {
  constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
  if (!f.exists || !f.viewable || f.override_redirect) return false;
  if (f.has_state(rules.state_hidden)) return false;
  if (f.desktop && rules.current_desktop && *f.desktop != kAllDesktops &&
      *f.desktop != *rules.current_desktop)
    return false;
  if (!ordinary_layer(f, rules)) return false;
  return f.frame && f.frame->w >= 2 && f.frame->h >= 2;
}

bool listable(const WindowFacts& f, const ListRules& rules) {
  return shown_ordinary(f, rules) && f.pid && *f.pid != rules.own_pid;
}

std::optional<WinInfo> win_info(const WindowFacts& f, const ProcessInfo& owner) {
  std::string process = owner.name ? *owner.name : f.wm_class.value_or("");
  if (is_blank(process)) return std::nullopt;
  WinInfo w;
  w.hwnd = f.id;
  w.pid = f.pid.value_or(0);
  w.title = f.name && !is_blank(*f.name) ? *f.name : process;
  w.process = std::move(process);
  w.path = owner.path;
  return w;
}

}  // namespace lumbrex::platform
