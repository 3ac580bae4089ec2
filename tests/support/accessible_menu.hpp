#pragma once
// A program's open menu read as a screen reader reads it, through the accessibility bus: what
// a user is shown, whatever drew it.
#include <sys/types.h>

#include <string>
#include <vector>

namespace lumbrex::testing {

// Whether programs started from here publish what they show on the accessibility bus (the
// sanitizer runs turn it off with NO_AT_BRIDGE).
bool accessibility_on();

// The names of the items of the menus the process shows now, top to bottom; none while no menu
// of its is showing.
std::vector<std::string> shown_menu_items(pid_t pid);

}  // namespace lumbrex::testing
