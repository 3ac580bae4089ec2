#pragma once
// The window whose page sent a command: the shell names it, the dispatcher passes it on, and
// the bar's own operations act on it.
#include <cstdint>
#include <string>

namespace lumbrex::bar {

struct Caller {
  std::string label;       // "main", "bar-…", "settings", "update"
  void* window = nullptr;  // the GtkWindow, for the commands that act on the bar itself
};

}  // namespace lumbrex::bar
