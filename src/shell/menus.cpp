#include "shell/menus.hpp"

#include <gtk/gtk.h>

namespace lumbrex::shell {
namespace {
std::vector<MenuListener>& listeners() {
  static std::vector<MenuListener> all;
  return all;
}

void on_activate(GtkMenuItem* item, gpointer) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "lumbrex-menu-id"));
  if (id) deliver_menu_event(id);
}

void on_deactivate(GtkMenuShell* menu, gpointer) {
  g_signal_handlers_disconnect_by_func(menu, reinterpret_cast<gpointer>(on_deactivate), nullptr);
  // The chosen item's activate comes after deactivate; destroy the menu only once both ran.
  g_idle_add(
      [](gpointer m) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(m));
        return G_SOURCE_REMOVE;
      },
      menu);
}
}  // namespace

void add_menu_listener(MenuListener listener) { listeners().push_back(std::move(listener)); }

void deliver_menu_event(const std::string& id) {
  // A listener may add another; iterate over a copy.
  auto current = listeners();
  for (const auto& l : current) l(id);
}

GtkWidget* build_menu(const std::vector<MenuEntry>& entries) {
  GtkWidget* menu = gtk_menu_new();
  for (const auto& e : entries) {
    GtkWidget* item =
        e.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(e.label.c_str());
    if (!item) continue;
    if (!e.separator) {
      g_object_set_data_full(G_OBJECT(item), "lumbrex-menu-id", g_strdup(e.id.c_str()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(on_activate), nullptr);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  return menu;
}

Status popup_menu_at_pointer(GtkWindow* window, const std::vector<MenuEntry>& entries) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk_window) return fail("x11_window is null");
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return fail("no pointer device");
  int px = 0, py = 0;
  gdk_window_get_device_position(gdk_window, pointer, &px, &py, nullptr);

  GtkWidget* menu = build_menu(entries);
  g_signal_connect(menu, "deactivate", G_CALLBACK(on_deactivate), nullptr);
  // The command reaches us from the page, not from a GTK event: the menu gets a press of the
  // pointer over the bar as its trigger, to be placed at the pointer and to take its grab.
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  trigger->button.window = GDK_WINDOW(g_object_ref(gdk_window));
  trigger->button.time = gtk_get_current_event_time();
  trigger->button.x = px;
  trigger->button.y = py;
  trigger->button.button = 3;
  gdk_event_set_device(trigger, pointer);
  gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
  gdk_event_free(trigger);
  return ok();
}

}  // namespace lumbrex::shell
