#pragma once
// The X11 side of our own windows. Kept apart because the Xlib headers define names (Status,
// None, Bool) that clash with ours.
#include <gtk/gtk.h>

#include <cstdint>

namespace lumbrex::shell {

// A current X server timestamp for the widget's window (for focus requests the window manager
// accepts), or GDK_CURRENT_TIME.
guint32 x_server_time(GtkWidget* widget);

}  // namespace lumbrex::shell
