#include "shell/window_place.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "bar/identity.hpp"
#include "logger/log.hpp"
#include "platform/screens.hpp"
#include "shell/geometry_store.hpp"
#include "shell/policy.hpp"
#include "shell/restore_bounds.hpp"

namespace lumbrex::shell {
namespace {

// The monitors the platform layer places windows on (RandR's own list, which holds monitors
// that GTK leaves out), in GTK's logical pixels; GTK's list when that has none.
std::vector<MonitorBox> monitor_boxes() {
  std::vector<MonitorBox> out;
  GdkWindow* root = gdk_get_default_root_window();
  const int scale = root ? std::max(1, gdk_window_get_scale_factor(root)) : 1;
  for (const platform::ScreenInfo& s : platform::screens_main())
    out.push_back({static_cast<int>(s.x) / scale, static_cast<int>(s.y) / scale,
                   static_cast<int>(s.w) / scale, static_cast<int>(s.h) / scale});
  if (!out.empty()) return out;
  GdkDisplay* display = gdk_display_get_default();
  int n = display ? gdk_display_get_n_monitors(display) : 0;
  for (int i = 0; i < n; ++i) {
    GdkRectangle g;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &g);
    out.push_back({g.x, g.y, g.width, g.height});
  }
  return out;
}

std::string describe(const geometry::Record& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
         "+" + std::to_string(r.y);
}

// A desktop that takes no place asked before a window shows (sway) hears it once the window has
// its X id; one that tells our windows from others' by their ids hears of every one (an empty
// place: wherever it asked to be).
void tell_desktop_when_made(GtkWindow* window, const platform::Rect& place) {
  g_signal_connect_data(
      window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
        bar::tell_desktop_place(GTK_WINDOW(widget), *static_cast<platform::Rect*>(data));
      }),
      new platform::Rect(place),
      [](gpointer data, GClosure*) { delete static_cast<platform::Rect*>(data); },
      GConnectFlags(0));
}

}  // namespace

void place_new_window(AppWindow& w, const WindowConfig& c) {
  GdkGeometry hints{};
  hints.min_width = c.min_width;
  hints.min_height = c.min_height;
  if (c.min_width > 0 || c.min_height > 0)
    gtk_window_set_geometry_hints(w.window, nullptr, &hints, GDK_HINT_MIN_SIZE);

  if (auto saved = geometry::restore_for(c.label)) {
    auto monitors = monitor_boxes();
    geometry::Record r = restore_bounds(*saved, is_bar_label(c.label), monitors);
    if (r != *saved)
      logger::log_line("WARN", "[" + c.label + "] saved geometry " + describe(*saved) +
                                   " is off the screens or too large; using " + describe(r));
    gtk_window_set_default_size(w.window, r.width, r.height);
    gtk_window_move(w.window, r.x, r.y);
    tell_desktop_when_made(w.window, {r.x, r.y, r.width, r.height});
    return;
  }
  const int width = c.width > 0 ? c.width : 800, height = c.height > 0 ? c.height : 600;
  gtk_window_set_default_size(w.window, width, height);
  if (c.centered) {
    gtk_window_set_position(w.window, GTK_WIN_POS_CENTER);
    tell_desktop_when_made(w.window, {});  // ours, where GTK puts it
  } else if (c.x && c.y) {
    gtk_window_move(w.window, *c.x, *c.y);
    tell_desktop_when_made(w.window, {*c.x, *c.y, width, height});
  } else {
    tell_desktop_when_made(w.window, {});
  }
}

std::optional<Monitor> primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor) return std::nullopt;
  GdkRectangle g, w;
  gdk_monitor_get_geometry(monitor, &g);
  gdk_monitor_get_workarea(monitor, &w);
  Monitor out{{g.x, g.y, g.width, g.height}, {w.x, w.y, w.width, w.height}};
  // GTK knows a work area only for a monitor that RandR calls primary; the platform layer's
  // comes from the docks' own reservations, for every monitor.
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  for (const auto& s : platform::screens_main())
    if (s.x == g.x * scale && s.y == g.y * scale && s.w == g.width * scale &&
        s.h == g.height * scale) {
      auto logical = [scale](double v) { return static_cast<int>(v / scale); };
      out.work_area = {logical(s.work_x), logical(s.work_y), logical(s.work_w), logical(s.work_h)};
      break;
    }
  return out;
}

}  // namespace lumbrex::shell
