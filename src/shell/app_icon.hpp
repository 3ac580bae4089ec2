#pragma once
// The application's own icon, embedded in the program. Main thread.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <vector>

namespace lumbrex::shell {

// Every embedded size, smallest first; the caller owns the references.
std::vector<GdkPixbuf*> app_icons();

// Every window of ours shows the application icon unless it sets one of its own.
void set_default_window_icon();

// The icon name under which an installed theme would have it.
inline constexpr const char* kAppIconName = "com.quendorlabs.lumbrex";

}  // namespace lumbrex::shell
