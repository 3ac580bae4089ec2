#include "shell/x11_ids.hpp"

#include <gdk/gdkx.h>

namespace lumbrex::shell {

guint32 x_server_time(GtkWidget* widget) {
  GdkWindow* gdk = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(gdk);
}

}  // namespace lumbrex::shell
