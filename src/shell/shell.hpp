#pragma once
// The desktop shell over GTK 3 and WebKitGTK: windows by label, pages, events, the loop.
//
// Test hook: when LUMBREX_TEST_EVAL names a JavaScript file, its content is evaluated once in
// the "main" page after that page has finished loading (LUMBREX_TEST_EVAL_LABELS, a comma list,
// names other windows to evaluate it in as well; the snippet can read
// lumbrex.currentWindow.label). It exists for the end-to-end tests and the benchmarks, only
// ever runs in our own trusted pages, and is built only with the CMake option LUMBREX_TEST_HOOKS.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace lumbrex::shell {

struct WindowConfig {
  std::string label;
  std::string page;  // file under lumbrex://app/
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool decorated = true;
  bool always_on_top = false;
  bool visible = true;
  bool centered = false;
  // For windows created at run time. A position saved for the label wins over x/y and size.
  std::optional<int> x, y;  // frame position in GTK pixels
  bool resizable = true;
  bool focus = true;  // takes the focus when shown
  bool skip_taskbar = false;
  // A configured window that nobody sees at start (a hidden one) is made once the first page
  // has loaded, so that it does not compete with that page for the web process.
  bool after_first_page = false;
  // Windows without the bridge (labels other than main, settings, update, bar-*) show an http(s)
  // page in a context of their own; url names it. Such a page never downloads anything and never
  // goes full screen (web::new_isolated_view). allow_navigation hears of every navigation
  // and new-window request of that page first and may refuse it; whatever it allows is still
  // refused unless it is an http(s) navigation in the window itself.
  std::string url;
  std::function<bool(const std::string& uri)> allow_navigation;
  // Escape pressed in the window closes it (windows without the bridge only).
  bool close_on_escape = false;
  // A close only hides the window, also before its page could say so (it loads in a web
  // process of its own, late on a busy machine): a window that lives for the whole run.
  bool hide_on_close = false;
};

struct Hooks {
  // Runs once on the main thread after the configured windows exist. An error ends start-up.
  std::function<Status()> setup;
  // The app was asked to quit (tray, signal, update hand-off); runs before the loop ends.
  std::function<void()> exit_requested;
  // The loop is about to end.
  std::function<void()> exit;
  // The X display went away (logout, a server that ended): nothing can be shown any more and
  // the process ends with status 1 once this returns. It may not touch GTK.
  std::function<void()> display_lost;
};

// Runs the GTK main loop on the calling thread until request_exit; returns the exit status.
// SIGTERM, SIGINT and SIGHUP request exit with status 0.
int run(const std::vector<WindowConfig>& windows, Hooks hooks);

// Thread-safe: the exit path runs on the main thread.
void request_exit(int status);

// Sends a named event to every page, or to the window with that label only. Thread-safe.
void emit(const std::string& event, const nlohmann::json& payload,
          const std::optional<std::string>& label = std::nullopt);

// Windows by label, from native code. Main thread only.
Status open_window(const WindowConfig& config);
bool window_exists(const std::string& label);
// The primary monitor in GTK's logical pixels: its whole frame and its work area (the frame
// less the panels' reserved strips); none without a display.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
};
struct Monitor {
  PixelBox frame, work_area;
};
std::optional<Monitor> primary_monitor();
std::vector<std::string> window_labels();

enum class WindowOp { show, hide, focus, minimize, unminimize, toggle_maximize, close, destroy };
// close goes through the page's close-requested handler when it has one; destroy never does.
Status window_op(const std::string& label, WindowOp op);

}  // namespace lumbrex::shell
