#include "bar/identity.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "platform/desktop.hpp"

namespace lumbrex::bar {

Result<std::int64_t> controller_hwnd(GtkWindow* window) {
  if (!window) return fail("x11_window is null");
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return fail("x11_window is null");
  if (!GDK_IS_X11_WINDOW(gdk)) return fail("the window is not on an X11 display");
  GdkWindow* top = gdk_window_get_toplevel(gdk);
  return static_cast<std::int64_t>(gdk_x11_window_get_xid(top ? top : gdk));
}

void tell_desktop_place(GtkWindow* window, const platform::Rect& logical) {
  if (!window || !gtk_widget_get_realized(GTK_WIDGET(window))) return;
  auto id = controller_hwnd(window);
  if (!id) return;
  const int s = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
  platform::desktop().place_own(*id, {logical.x * s, logical.y * s, logical.w * s, logical.h * s});
}

}  // namespace lumbrex::bar
