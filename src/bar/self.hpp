#pragma once
// What the native side does to a bar's own window.
#include <string>

#include "bar/caller.hpp"
#include "util/result.hpp"

namespace lumbrex::bar {

Status set_no_activate(const bar::Caller& bar);
Status collapse_self(const bar::Caller& bar);
Status dock_side(const bar::Caller& bar, const std::string& mode);
Status begin_bar_drag(const bar::Caller& bar);
Status bar_drag_move(const bar::Caller& bar);

}  // namespace lumbrex::bar
