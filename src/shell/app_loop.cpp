#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "logger/log.hpp"
#include "logger/panic.hpp"
#include "platform/icons.hpp"
#include "runtime/child_env.hpp"
#include "runtime/main_thread.hpp"
#include "shell/app_icon.hpp"
#include "shell/display_loss.hpp"
#include "shell/geometry_store.hpp"
#include "shell/hotkeys.hpp"
#include "shell/icon_theme.hpp"
#include "shell/shell.hpp"
#include "shell/windows.hpp"
#include "util/i18n.hpp"

namespace lumbrex::shell {
namespace {
struct Loop {
  std::vector<WindowConfig> windows;
  Hooks hooks;
  bool running = false;
  bool exiting = false;
  int status = 0;
};
Loop g_loop;

// A page that never says it is on screen still gets the other windows this long after it loaded.
constexpr guint kLaterWindowsAtLatestMs = 3000;

void open_configured(bool later_ones) {
  for (const auto& config : g_loop.windows) {
    if (config.after_first_page != later_ones) continue;
    auto made = open_window(config);
    if (!made) LUMBREX_PANIC("Failed to setup app: window `" + config.label + "`: " + made.error());
  }
}

void open_later_windows() {
  static bool opened = false;
  if (opened || g_loop.exiting) return;
  opened = true;
  open_configured(true);
}

gboolean open_later_windows_now(gpointer) {
  open_later_windows();
  return G_SOURCE_REMOVE;
}

gboolean on_ready(gpointer) {
  open_configured(false);
  // The windows that wait (the hidden settings window) come once the first bar is on screen:
  // made earlier, they load in the same web process while the bar's page is still loading.
  add_page_ready_hook([](AppWindow&) { open_later_windows(); });
  add_page_loaded_hook([armed = false](AppWindow&) mutable {
    if (armed) return;
    armed = true;
    g_timeout_add(kLaterWindowsAtLatestMs, open_later_windows_now, nullptr);
  });
  if (g_loop.hooks.setup) {
    Status done = g_loop.hooks.setup();
    if (!done) LUMBREX_PANIC("Failed to setup app: " + done.error());
  }
  return G_SOURCE_REMOVE;
}

void exit_now(int status) {
  if (g_loop.exiting || !g_loop.running) return;
  g_loop.exiting = true;
  g_loop.status = status;
  runtime::set_main_app_ending();
  if (g_loop.hooks.exit_requested) g_loop.hooks.exit_requested();
  if (g_loop.hooks.exit) g_loop.hooks.exit();
  record_all_geometry();
  if (auto saved = geometry::save(); !saved)
    logger::log_line("WARN", "window state not saved: " + saved.error());
  gtk_main_quit();
}

void display_lost() {
  if (g_loop.hooks.display_lost) g_loop.hooks.display_lost();
}

gboolean on_signal(gpointer data) {
  int sig = GPOINTER_TO_INT(data);
  const char* name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
  logger::log_line("INFO", std::string(name) + " received; exiting");
  exit_now(0);
  return G_SOURCE_CONTINUE;
}
}  // namespace

int run(const std::vector<WindowConfig>& windows, Hooks hooks) {
  runtime::mark_main_thread();
  // Pages are drawn without compositing (see the web settings), so WebKit's DMA-BUF renderer
  // has nothing to do here, and checking for it loads the whole GL stack before the first web
  // process may start: about a fifth of a second at every start.
  runtime::set_own_env("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // WebKit's system-wide memory monitor reads /proc every few seconds for as long as we run,
  // a third of what the program costs while idle; our web processes watch their own size
  // instead, at a far slower pace (see web_context).
  runtime::set_own_env("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1");
  // Nor is there a GPU device to hand the web process, yet WebKit looks one up through an EGL
  // display of its own before the first page may load: that loads Mesa and LLVM on the main
  // thread, a third of a second during which the starting web process waits for us. A device
  // named here is taken as it is; this one is no GPU, and no page of ours draws on one.
  runtime::set_own_env("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null");
  // Other programs' windows are X11 windows, and so are ours (XWayland on a Wayland session).
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs(_("lumbrex: cannot open the X display (is DISPLAY set?)\n"), stderr);
    return 1;
  }
  on_display_loss(display_lost);
  set_default_window_icon();
  platform::set_icon_theme_loader(load_themed_icon);
  g_loop.windows = windows;
  g_loop.hooks = std::move(hooks);
  g_loop.running = true;
  geometry::load();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, on_signal, GINT_TO_POINTER(sig));
  g_idle_add(on_ready, nullptr);

  gtk_main();

  release_hotkeys();
  // Closing the pages lets the web processes end their work (page storage included) before the
  // process goes.
  destroy_all_windows();
  for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i)
    g_main_context_iteration(nullptr, FALSE);
  g_loop.running = false;
  return g_loop.status;
}

void request_exit(int status) {
  runtime::queue_on_main([status] { exit_now(status); });
}

}  // namespace lumbrex::shell
