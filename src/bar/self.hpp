#pragma once
// What the native side does to a bar's own window.
#include <string>

#include "commands/caller.hpp"
#include "util/result.hpp"

namespace lumbrex::bar {

Status set_no_activate(const commands::Caller& bar);
Status collapse_self(const commands::Caller& bar);
Status dock_side(const commands::Caller& bar, const std::string& mode);
Status begin_bar_drag(const commands::Caller& bar);
Status bar_drag_move(const commands::Caller& bar);

}  // namespace lumbrex::bar
