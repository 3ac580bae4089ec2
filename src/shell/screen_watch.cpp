#include "shell/screen_watch.hpp"

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "bar/self.hpp"
#include "logger/log.hpp"
#include "platform/reserve.hpp"
#include "platform/screens.hpp"
#include "shell/policy.hpp"
#include "shell/shell.hpp"
#include "shell/windows.hpp"

// Last: Xlib defines macros (Status, Bool) that would rename names in the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace lumbrex::shell {
namespace {

// A monitor change comes as a burst of events; the monitors are read once it has passed.
constexpr guint kSettleMs = 100;

// The monitors as they were before the latest change. Main thread only.
std::vector<platform::ScreenInfo>& known() {
  static auto* list = new std::vector<platform::ScreenInfo>;
  return *list;
}
guint g_settle = 0;
// Where each bar stood when the change began, root pixels: a window manager moves windows off a
// monitor that is gone on its own, and would hide where and how a bar stood. Main thread only.
std::map<std::string, platform::Rect>& frames_before() {
  static auto* frames = new std::map<std::string, platform::Rect>;
  return *frames;
}

gboolean look_again(gpointer) {
  g_settle = 0;
  platform::forget_screens();
  std::vector<platform::ScreenInfo> now = platform::screens_main();
  if (now.empty() || now == known()) return G_SOURCE_REMOVE;
  logger::log_line("INFO", "monitors changed: " + std::to_string(known().size()) + " → " +
                               std::to_string(now.size()));
  for (AppWindow* w : all_windows()) {
    auto was = frames_before().find(w->label);
    if (was == frames_before().end()) continue;
    if (auto moved = bar::follow_screens(caller_of(*w), was->second, known(), now); !moved)
      logger::log_line("WARN",
                       "bar " + w->label + " stays on a monitor that is gone: " + moved.error());
  }
  known() = std::move(now);
  frames_before().clear();
  platform::nudge_reserve_watch();
  return G_SOURCE_REMOVE;
}

void settle_then_look() {
  if (g_settle != 0) return;
  frames_before().clear();
  for (AppWindow* w : all_windows()) {
    if (!is_bar_label(w->label) || !w->placed) continue;
    // As last configured: the window manager's own move, if any, is still in the queue.
    const int s = scale_factor(*w);
    frames_before()[w->label] = {w->last_x * s, w->last_y * s, w->last_width * s,
                                 w->last_height * s};
  }
  g_settle = g_timeout_add(kSettleMs, look_again, nullptr);
  // The pages hold their detach check while windows are rehomed.
  emit("monitors-changed", nullptr);
}

// GTK leaves out RandR monitors that have no output of their own, and says nothing when only
// they change; the root window is reconfigured for every change of the monitors, so that is
// watched as well.
GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer) {
  if (static_cast<XEvent*>(xevent)->type == ConfigureNotify) settle_then_look();
  return GDK_FILTER_CONTINUE;
}

}  // namespace

void watch_screens() {
  static bool watching = false;
  GdkScreen* screen = gdk_screen_get_default();
  GdkWindow* root = gdk_get_default_root_window();
  if (watching || !screen || !root) return;
  watching = true;
  known() = platform::screens_main();
  g_signal_connect(screen, "monitors-changed",
                   G_CALLBACK(+[](GdkScreen*, gpointer) { settle_then_look(); }), nullptr);
  gdk_window_set_events(
      root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_STRUCTURE_MASK));
  gdk_window_add_filter(root, on_root_event, nullptr);
}

}  // namespace lumbrex::shell
