#pragma once
// Start at login: an XDG autostart entry that starts the running executable with no arguments.
#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace lumbrex::shell::autostart {

// $XDG_CONFIG_HOME (or ~/.config)/autostart/com.quendorlabs.lumbrex.desktop
std::filesystem::path entry_path();

// The desktop entry that starts exe.
std::string entry_text(const std::string& exe);

// True when the entry exists and is not switched off (Hidden, X-GNOME-Autostart-enabled).
bool is_enabled();
Status enable();
Status disable();

}  // namespace lumbrex::shell::autostart
