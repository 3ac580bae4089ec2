#pragma once
// Application icons as PNG data URLs.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <optional>
#include <string>

namespace lumbrex::platform {

// Draws a themed icon at a size in pixels, or null. The icon theme belongs to the desktop
// shell, which hands its loader over at start-up; until then there are no icons.
using IconThemeLoader = GdkPixbuf* (*)(GIcon* icon, int size);
void set_icon_theme_loader(IconThemeLoader loader);

// Main thread (icon theme, desktop entries). The icon of the desktop entry the program's app id
// (a Wayland app_id or an X class) names, else of the one whose program is the file at path,
// else the theme's generic executable icon; none when there is neither an app id nor a path that
// exists.
std::optional<std::string> icon_data_url_main(const std::string& path,
                                              const std::string& app_id = "");

// The command: none at once for neither, otherwise icon_data_url_main through the main-thread
// bridge.
std::optional<std::string> get_icon(const std::string& path, const std::string& app_id = "");

}  // namespace lumbrex::platform
