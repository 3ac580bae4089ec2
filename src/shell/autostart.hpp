#pragma once
// Start at login: an XDG autostart entry that starts the running executable with no arguments.
#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace lumbrex::shell::autostart {

// $XDG_CONFIG_HOME (or ~/.config)/autostart/com.quendorlabs.lumbrex.desktop
std::filesystem::path entry_path();

// Pure. The program to start at login, from the target of /proc/self/exe: the installed program
// when this is it (/usr/bin/lumbrex), else the binary that runs (a build tree). After a package
// upgrade replaced the running file, the link ends in " (deleted)"; the path itself then names
// the new program, which is the one to start.
std::string launch_path(std::string exe_link);

// The desktop entry that starts exe.
std::string entry_text(const std::string& exe);

// True when the entry exists and is not switched off (Hidden, X-GNOME-Autostart-enabled).
bool is_enabled();
Status enable();
Status disable();

}  // namespace lumbrex::shell::autostart
