#pragma once
// Which windows the list shows, and how each is described. Pure: the facts are read elsewhere.
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/exclusion.hpp"
#include "platform/process_info.hpp"
#include "platform/types.hpp"
#include "platform/x11/window_facts.hpp"

namespace lumbrex::platform {

struct ListRules {
  std::uint32_t own_pid = 0;
  std::optional<std::uint32_t> current_desktop;
  xcb_atom_t type_normal = XCB_ATOM_NONE, type_dialog = XCB_ATOM_NONE;
  std::vector<xcb_atom_t> known_types;  // every EWMH window type
  xcb_atom_t state_above = XCB_ATOM_NONE, state_below = XCB_ATOM_NONE, state_hidden = XCB_ATOM_NONE;
};

// The rules with this connection's atoms, for this desktop and this process.
ListRules list_rules(const X11& x, const DesktopFacts& d);

// The first rule of the list that the window fails, none when it passes them all (the owner's
// name aside, which win_info checks).
std::optional<Exclusion> exclusion(const WindowFacts& f, const ListRules& rules);

// On screen on this desktop, ordinary, at least 2 x 2.
bool shown_ordinary(const WindowFacts& f, const ListRules& rules);

// shown_ordinary, and owned by a known process other than this one. The owner's name is
// checked by win_info.
bool listable(const WindowFacts& f, const ListRules& rules);

// The entry for a listable window, or none when its owner has no name to show.
std::optional<WinInfo> win_info(const WindowFacts& f, const ProcessInfo& owner);

}  // namespace lumbrex::platform
