#include "bar/self.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <system_error>
#include <thread>

#include "bar/dock_geometry.hpp"
#include "bar/identity.hpp"
#include "bar/screen_change.hpp"
#include "logger/log.hpp"
#include "platform/reserve.hpp"
#include "platform/screens.hpp"
#include "platform/windows.hpp"
#include "runtime/main_thread.hpp"

namespace lumbrex::bar {
namespace {
constexpr int kCollapseTolerance = 16;
// Leaves the window manager time to put a docked bar in its new place before the reservation
// reads where it is.
constexpr auto kReserveAfterDock = std::chrono::milliseconds(120);

using WindowWork = std::function<void(GtkWindow*)>;

struct DragOffset {
  int dx = 0, dy = 0;
};
// Offsets of the drags in progress, by bar label. Main thread only.
std::map<std::string, DragOffset> g_drags;

// The bar's GtkWindow once it has an X window.
Result<GtkWindow*> native_window(const Caller& bar) {
  if (!bar.window) return fail("no native window for `" + bar.label + "`");
  GtkWindow* window = GTK_WINDOW(bar.window);
  if (!gtk_widget_get_window(GTK_WIDGET(window))) return fail("x11_window is null");
  return window;
}

// Runs work on the bar's window on the main thread: at once when already there (as every command
// of the bar is), else posted without waiting. The window is looked at again there.
Status on_bar_window(const Caller& bar, WindowWork work) {
  if (runtime::is_main_thread()) {
    auto window = native_window(bar);
    if (!window) return fail(window.error());
    work(*window);
    return ok();
  }
  if (!bar.window) return fail("no native window for `" + bar.label + "`");
  auto* widget = static_cast<GtkWidget*>(bar.window);
  g_object_ref(widget);
  bool posted = runtime::post_to_main([widget, work = std::move(work)] {
    if (gtk_widget_get_window(widget)) work(GTK_WINDOW(widget));
    g_object_unref(widget);
  });
  if (!posted) {
    g_object_unref(widget);
    return fail("the main loop is not running");
  }
  return ok();
}

void stay_on_all_desktops(GtkWindow* window) {
  gtk_window_stick(window);
  gtk_window_set_keep_above(window, TRUE);
}

void fold_to_bar_height(GtkWindow* window) {
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_window_get_size(window, &w, &h);
  if (h <= kBarHeight + kCollapseTolerance) return;
  // A maximised window cannot be sized; leave that state and keep its left edge and width.
  if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
  gtk_window_move(window, x, y);
  gtk_window_resize(window, w, kBarHeight);
  tell_desktop_place(window, {x, y, w, kBarHeight});
}

// The bar's outer frame in root pixels: as the window manager has it, else as GTK last heard.
platform::Rect frame_of(GtkWindow* window, int scale) {
  if (auto id = controller_hwnd(window))
    if (auto r = platform::get_rect(*id)) return *r;
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_window_get_size(window, &w, &h);
  return {x * scale, y * scale, w * scale, h * scale};
}

int scale_of(GtkWindow* window) {
  return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
}

// Puts the bar's outer frame at `to`, in GTK's logical pixels.
void place_frame(GtkWindow* window, const platform::Rect& to) {
  if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
  gtk_window_move(window, to.x, to.y);
  gtk_window_resize(window, to.w, to.h);
  tell_desktop_place(window, to);
}

void dock_to(GtkWindow* window, const std::string& mode) {
  const int scale = scale_of(window);
  const auto screens = platform::screens_main();
  const platform::ScreenInfo* monitor = monitor_of(screens, frame_of(window, scale));
  if (!monitor) return;
  place_frame(window, logical_dock_frame(dock_frame(*monitor, mode, kBarHeight * scale), scale));
}

int bar_thickness_of(GtkWindow* window) { return kBarHeight * scale_of(window); }

// Reserves the docked bar's strip once the window manager has had time to put it in place.
Status reserve_when_docked(const Caller& bar) {
  auto id = controller_hwnd(static_cast<GtkWindow*>(bar.window));
  if (!id) return fail(id.error());
  const int thickness = bar_thickness_of(static_cast<GtkWindow*>(bar.window));
  // Only the id crosses to the thread: the bar may be closed by the time it wakes, and the
  // reservation then finds no window and reserves nothing.
  try {
    std::thread([hwnd = *id, thickness] {
      std::this_thread::sleep_for(kReserveAfterDock);
      platform::reserve_top(hwnd, thickness);
    }).detach();
  } catch (const std::system_error&) {
    // Docked without its strip; the page's next reservation request takes it.
  }
  return ok();
}

Result<GdkPoint> pointer_position(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return fail("no pointer device");
  GdkPoint p{};
  gdk_device_get_position(pointer, nullptr, &p.x, &p.y);
  return p;
}

// The drag commands read the pointer and move the window at once, so they need the main thread
// and a window with its X id (the bar's window number).
Result<GtkWindow*> drag_window(const Caller& bar) {
  if (!runtime::is_main_thread()) return fail("bar drag runs on the main thread only");
  auto window = native_window(bar);
  if (!window) return window;
  if (auto id = controller_hwnd(*window); !id) return fail(id.error());
  return window;
}
}  // namespace

int bar_thickness(const Caller& bar) {
  if (bar.window && runtime::is_main_thread())
    return bar_thickness_of(static_cast<GtkWindow*>(bar.window));
  return kBarHeight;
}

Status set_no_activate(const Caller& bar) {
  Status outcome = on_bar_window(bar, stay_on_all_desktops);
  logger::log_line("INFO",
                   "set_no_activate(x11) bar=" + bar.label + " -> " +
                       (outcome ? std::string("Ok(())") : "Err(\"" + outcome.error() + "\")"));
  return outcome;
}

Status collapse_self(const Caller& bar) { return on_bar_window(bar, fold_to_bar_height); }

Status dock_side(const Caller& bar, const std::string& mode) {
  Status placed = on_bar_window(bar, [mode](GtkWindow* window) { dock_to(window, mode); });
  if (!placed) {
    logger::log_line("ERROR",
                     "dock_side bar=" + bar.label + " mode=" + mode + ": " + placed.error());
    return placed;
  }
  return reserve_when_docked(bar);
}

Status follow_screens(const Caller& bar, const platform::Rect& was,
                      const std::vector<platform::ScreenInfo>& before,
                      const std::vector<platform::ScreenInfo>& after) {
  if (!runtime::is_main_thread()) return fail("screen changes are followed on the main thread");
  auto window = native_window(bar);
  if (!window) return fail(window.error());
  const int scale = scale_of(*window);
  auto moved = relocate_bar(before, after, was, kBarHeight * scale);
  if (!moved) return ok();
  const platform::Rect& to = moved->frame;
  auto text = [](const platform::Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
  };
  logger::log_line("INFO", "monitor gone: bar=" + bar.label + " moved from " + text(was) + " to " +
                               text(to) + (moved->dock_mode ? " docked " + *moved->dock_mode : ""));
  if (moved->dock_mode) {
    place_frame(*window, logical_dock_frame(to, scale));
    return reserve_when_docked(bar);
  }
  place_frame(*window, {to.x / scale, to.y / scale, to.w / scale, to.h / scale});
  return ok();
}

Status begin_bar_drag(const Caller& bar) {
  auto window = drag_window(bar);
  if (!window) return fail(window.error());
  auto pointer = pointer_position(*window);
  if (!pointer) return fail(pointer.error());
  int x = 0, y = 0;
  gtk_window_get_position(*window, &x, &y);
  g_drags[bar.label] = DragOffset{pointer->x - x, pointer->y - y};
  return ok();
}

Status bar_drag_move(const Caller& bar) {
  auto window = drag_window(bar);
  if (!window) return fail(window.error());
  auto drag = g_drags.find(bar.label);
  if (drag == g_drags.end()) return fail("no bar drag in progress");
  auto pointer = pointer_position(*window);
  if (!pointer) return fail(pointer.error());
  const int x = pointer->x - drag->second.dx, y = pointer->y - drag->second.dy;
  gtk_window_move(*window, x, y);
  int w = 0, h = 0;
  gtk_window_get_size(*window, &w, &h);
  tell_desktop_place(*window, {x, y, w, h});
  return ok();
}

}  // namespace lumbrex::bar
