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

// Main thread (icon theme, desktop entries). The icon of the desktop entry whose program is the
// file at path, else the theme's generic executable icon; none for "" and for a path that does
// not exist.
std::optional<std::string> icon_data_url_main(const std::string& path);

// The command: none at once for "", otherwise icon_data_url_main through the main-thread
// bridge.
std::optional<std::string> get_icon(const std::string& path);

}  // namespace lumbrex::platform
