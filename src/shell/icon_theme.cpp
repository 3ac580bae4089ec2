#include "shell/icon_theme.hpp"

#include <gtk/gtk.h>

namespace lumbrex::shell {

GdkPixbuf* load_themed_icon(GIcon* icon, int size) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (!theme || !icon) return nullptr;
  // Programs installed while we run bring new icons; this costs a few stat calls.
  gtk_icon_theme_rescan_if_needed(theme);
  GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(theme, icon, size, GtkIconLookupFlags{});
  if (!info) return nullptr;
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
  g_object_unref(info);
  return pixbuf;
}

}  // namespace lumbrex::shell
