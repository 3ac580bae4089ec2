#include "platform/x11/window_filter.hpp"

#include <algorithm>

#include "platform/listing.hpp"

namespace lumbrex::platform {

namespace {
// No type or a normal one (dialogs count). Unknown types are skipped, as window managers do, so
// a window that lists only vendor types counts as normal.
bool normal_type(const WindowFacts& f, const ListRules& rules) {
  for (xcb_atom_t t : f.types) {
    if (std::find(rules.known_types.begin(), rules.known_types.end(), t) == rules.known_types.end())
      continue;
    return t == rules.type_normal || t == rules.type_dialog;
  }
  return true;
}

std::optional<Exclusion> shown_exclusion(const WindowFacts& f, const ListRules& rules) {
  constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
  if (!f.exists || f.override_redirect) return Exclusion::gone;
  // Window managers unmap the windows of other desktops: the desktop is the better answer.
  if (f.desktop && rules.current_desktop && *f.desktop != kAllDesktops &&
      *f.desktop != *rules.current_desktop)
    return Exclusion::other_desktop;
  if (!f.viewable || f.has_state(rules.state_hidden)) return Exclusion::minimised;
  if (f.has_state(rules.state_above) || f.has_state(rules.state_below))
    return Exclusion::kept_above_or_below;
  if (!normal_type(f, rules)) return Exclusion::not_normal_type;
  if (!f.frame || f.frame->w < 2 || f.frame->h < 2) return Exclusion::too_small;
  return std::nullopt;
}
}  // namespace

std::optional<Exclusion> exclusion(const WindowFacts& f, const ListRules& rules) {
  // Our own bars are also kept above; "ours" is the answer that explains them.
  if (f.pid && *f.pid == rules.own_pid) return Exclusion::own_window;
  if (auto e = shown_exclusion(f, rules)) return e;
  if (!f.pid) return Exclusion::no_owner;
  return std::nullopt;
}

bool shown_ordinary(const WindowFacts& f, const ListRules& rules) {
  return !shown_exclusion(f, rules);
}

bool listable(const WindowFacts& f, const ListRules& rules) { return !exclusion(f, rules); }

std::optional<WinInfo> win_info(const WindowFacts& f, const ProcessInfo& owner) {
  return list_entry(f.id, f.name.value_or(""), f.pid.value_or(0), f.wm_class.value_or(""), owner);
}

}  // namespace lumbrex::platform
