#pragma once
// The program's windows by label: creation, the operations pages and native code ask for, and
// the window events (moved, resized, focus, close requested). Main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bar/caller.hpp"
#include "shell/crash_reload.hpp"
#include "shell/shell.hpp"
#include "util/result.hpp"

namespace lumbrex::shell {

struct AppWindow {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;  // trusted windows only; owned by the view
  bool trusted = false;
  std::map<std::string, int, std::less<>> listening;  // event name -> listener count
  bool test_eval_done = false;
  CrashReloads crashes;
  guint reload_timer = 0;     // a reload waiting out a crash loop
  bool process_down = false;  // its web process ended, and no page has come back yet
  int last_x = 0, last_y = 0, last_width = 0, last_height = 0;
  bool placed = false;
  std::function<bool(const std::string&)> allow_navigation;
  bool close_on_escape = false;
  bool hide_on_close = false;
};

// Called for every window whose page has finished loading, in the order they were added.
using WindowHook = std::function<void(AppWindow& w)>;
void add_page_loaded_hook(WindowHook hook);
// Called whenever a trusted page says its first content is on screen ("page.ready").
void add_page_ready_hook(WindowHook hook);
// Runs the hooks: page_loaded when a page finished loading, page_ready when it said so.
void page_loaded(AppWindow& w);
void page_ready(AppWindow& w);
// Called for every trusted window once its bridge is in place, before its page loads.
void set_trusted_view_hook(WindowHook hook);

AppWindow* find_window(std::string_view label);
std::vector<AppWindow*> all_windows();
// The window last focused or pressed on; it may have closed since.
std::optional<std::string> last_active_label();

// Creates, loads and (when asked) shows a window. Fails for a label in use or an invalid one,
// and for a page outside our scheme (trusted) or outside http(s) (the others).
Result<AppWindow*> create_window(const WindowConfig& config);

Status apply_window_op(AppWindow& w, WindowOp op);

// The frame position and the inner size, in physical pixels.
nlohmann::json outer_position(const AppWindow& w);
int scale_factor(const AppWindow& w);

// The calling window as the commands see it.
bar::Caller caller_of(const AppWindow& w);

// Brings every window's record in the geometry store up to date.
void record_all_geometry();

// Destroys every window (at the end of the run).
void destroy_all_windows();

// "lumbrex://window/<label>/<kind>": the event name of one window's own events.
std::string window_event(std::string_view label, std::string_view kind);

}  // namespace lumbrex::shell
