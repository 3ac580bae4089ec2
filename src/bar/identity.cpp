#include "bar/identity.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace lumbrex::bar {

Result<std::int64_t> controller_hwnd(GtkWindow* window) {
  if (!window) return fail("x11_window is null");
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return fail("x11_window is null");
  if (!GDK_IS_X11_WINDOW(gdk)) return fail("the window is not on an X11 display");
  GdkWindow* top = gdk_window_get_toplevel(gdk);
  return static_cast<std::int64_t>(gdk_x11_window_get_xid(top ? top : gdk));
}

}  // namespace lumbrex::bar
