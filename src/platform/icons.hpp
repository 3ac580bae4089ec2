#pragma once
// Application icons as PNG data URLs.
#include <optional>
#include <string>

namespace lumbrex::platform {

// Main thread (GTK icon theme, desktop entries). The icon of the desktop entry whose program
// is the file at path, else the theme's generic executable icon; none for "" and for a path
// that does not exist.
std::optional<std::string> icon_data_url_main(const std::string& path);

// The command: none at once for "", otherwise icon_data_url_main through the main-thread
// bridge.
std::optional<std::string> get_icon(const std::string& path);

}  // namespace lumbrex::platform
