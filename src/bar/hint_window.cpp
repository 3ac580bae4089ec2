#include "bar/hint_window.hpp"

#include <gtk/gtk.h>

#include "bar/hint_geometry.hpp"
#include "bar/identity.hpp"
#include "runtime/main_thread.hpp"

namespace lumbrex::bar {
namespace {

constexpr const char* kKey = "lumbrex-hint";

// The look of the hint line: light grey on a nearly opaque dark strip, small type.
constexpr const char* kStyle = R"css(
window.lumbrex-hint { background-color: rgba(20, 22, 28, 0.9); }
window.lumbrex-hint label {
  color: #c2c9d6;
  font-family: "Segoe UI", Inter, system-ui, sans-serif;
  font-size: 11px;
  padding: 4px 12px;
}
)css";

struct Hint {
  GtkWindow* bar = nullptr;
  GtkWindow* window = nullptr;
  GtkLabel* label = nullptr;
  bool wanted = false;  // there is a text to show
};

GtkCssProvider* style() {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, kStyle, -1, nullptr);
    return p;
  }();
  return provider;
}

void styled(GtkWidget* widget) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(style()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Shown only while the bar itself is: not while it is hidden or minimised.
bool bar_on_screen(GtkWindow* bar) {
  if (!gtk_widget_get_mapped(GTK_WIDGET(bar))) return false;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(bar));
  return gdk && !(gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
}

void place(Hint& h) {
  int x = 0, y = 0, w = 0, height = 0;
  gtk_window_get_position(h.bar, &x, &y);
  gtk_window_get_size(h.bar, &w, &height);
  int min_h = 0, natural_h = 0;
  gtk_widget_get_preferred_height(GTK_WIDGET(h.window), &min_h, &natural_h);
  GdkRectangle m{0, 0, x + w, y + height + natural_h};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(h.bar));
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(h.bar)))
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk))
      gdk_monitor_get_geometry(monitor, &m);
  const platform::Rect to = hint_frame({x, y, w, height}, natural_h, {m.x, m.y, m.width, m.height});
  gtk_window_move(h.window, to.x, to.y);
  gtk_window_resize(h.window, to.w, to.h);
  // Made now, so that the desktop knows the place before the line first shows.
  gtk_widget_realize(GTK_WIDGET(h.window));
  tell_desktop_place(h.window, to);
}

void refresh(Hint& h) {
  if (h.wanted && bar_on_screen(h.bar)) {
    place(h);
    gtk_widget_show(GTK_WIDGET(h.window));
  } else {
    gtk_widget_hide(GTK_WIDGET(h.window));
  }
}

gboolean on_bar_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* h = static_cast<Hint*>(data);
  if (gtk_widget_get_visible(GTK_WIDGET(h->window))) place(*h);
  return FALSE;
}

void on_bar_map_changed(GtkWidget*, gpointer data) { refresh(*static_cast<Hint*>(data)); }

gboolean on_bar_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) refresh(*static_cast<Hint*>(data));
  return FALSE;
}

void on_bar_destroy(GtkWidget* bar, gpointer data) {
  auto* h = static_cast<Hint*>(data);
  g_signal_handlers_disconnect_by_data(bar, h);
  g_object_set_data(G_OBJECT(bar), kKey, nullptr);
  gtk_widget_destroy(GTK_WIDGET(h->window));
  delete h;
}

void pass_pointer_through(GtkWidget* win) {
  cairo_region_t* nothing = cairo_region_create();
  gtk_widget_input_shape_combine_region(win, nothing);
  cairo_region_destroy(nothing);
}

// A window manager that frames the line learns of the empty input shape from the shape's
// change notice; the shape set before the window was managed goes unseen (openbox's frame then
// takes the clicks), so it is set again once the window is on screen.
gboolean on_hint_mapped(GtkWidget* win, GdkEvent*, gpointer) {
  pass_pointer_through(win);
  return FALSE;
}

Hint* make_hint(GtkWindow* bar, const std::string& label) {
  auto* h = new Hint{.bar = bar};
  h->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWidget* win = GTK_WIDGET(h->window);
  gtk_window_set_role(h->window, ("hint/" + label).c_str());
  gtk_window_set_decorated(h->window, FALSE);
  gtk_window_set_type_hint(h->window, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  gtk_window_set_skip_taskbar_hint(h->window, TRUE);
  gtk_window_set_skip_pager_hint(h->window, TRUE);
  gtk_window_set_accept_focus(h->window, FALSE);
  gtk_window_set_focus_on_map(h->window, FALSE);
  gtk_window_set_keep_above(h->window, TRUE);
  gtk_window_stick(h->window);
  // The strip's alpha needs a compositor; without one the strip is simply dark.
  GdkScreen* screen = gtk_widget_get_screen(win);
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
      rgba && gdk_screen_is_composited(screen))
    gtk_widget_set_visual(win, rgba);
  gtk_style_context_add_class(gtk_widget_get_style_context(win), "lumbrex-hint");
  styled(win);

  h->label = GTK_LABEL(gtk_label_new(""));
  gtk_label_set_xalign(h->label, 0);
  gtk_label_set_single_line_mode(h->label, TRUE);
  gtk_label_set_ellipsize(h->label, PANGO_ELLIPSIZE_END);
  styled(GTK_WIDGET(h->label));
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(h->label));
  gtk_widget_show(GTK_WIDGET(h->label));

  // Clicks and the wheel go to the window below, as if the line were not there.
  pass_pointer_through(win);
  g_signal_connect(win, "map-event", G_CALLBACK(on_hint_mapped), nullptr);
  // It goes with its bar, never on its own (a close request from outside is refused).
  g_signal_connect(win, "delete-event", G_CALLBACK(gtk_true), nullptr);

  g_signal_connect(bar, "configure-event", G_CALLBACK(on_bar_configure), h);
  g_signal_connect(bar, "map", G_CALLBACK(on_bar_map_changed), h);
  g_signal_connect(bar, "unmap", G_CALLBACK(on_bar_map_changed), h);
  g_signal_connect(bar, "window-state-event", G_CALLBACK(on_bar_state), h);
  g_signal_connect(bar, "destroy", G_CALLBACK(on_bar_destroy), h);
  g_object_set_data(G_OBJECT(bar), kKey, h);
  return h;
}

std::string cut(const std::string& text) {
  if (text.size() <= kHintBytes) return text;
  std::size_t end = kHintBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "…";
}

}  // namespace

Status show_hint(const Caller& bar, const std::string& text) {
  if (!runtime::is_main_thread()) return fail("the hint is shown from the main thread only");
  if (!bar.window) return fail("no native window for `" + bar.label + "`");
  auto* window = GTK_WINDOW(bar.window);
  auto* h = static_cast<Hint*>(g_object_get_data(G_OBJECT(window), kKey));
  if (!h) {
    if (text.empty()) return ok();
    h = make_hint(window, bar.label);
  }
  const std::string shown = cut(text);
  gtk_label_set_text(h->label, shown.c_str());
  // Its own text is its title too, so that whatever reads windows by their names hears it.
  gtk_window_set_title(h->window, shown.c_str());
  h->wanted = !text.empty();
  refresh(*h);
  return ok();
}

}  // namespace lumbrex::bar
