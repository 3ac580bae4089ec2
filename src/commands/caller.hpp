#pragma once
// The window whose page sent a command, as the shell hands it to the dispatcher.
#include <cstdint>
#include <string>

namespace lumbrex::commands {

struct Caller {
  std::string label;       // "main", "bar-…", "settings", "update"
  void* window = nullptr;  // the GtkWindow, for the commands that act on the bar itself
};

}  // namespace lumbrex::commands
