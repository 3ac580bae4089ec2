#include "shell/windows.hpp"

#include <algorithm>
#include <memory>

#include "bar/identity.hpp"
#include "logger/format.hpp"
#include "logger/log.hpp"
#include "platform/screens.hpp"
#include "shell/bridge.hpp"
#include "shell/events.hpp"
#include "shell/geometry_store.hpp"
#include "shell/page_catalog.hpp"
#include "shell/policy.hpp"
#include "shell/restore_bounds.hpp"
#include "shell/url_opener.hpp"
#include "shell/web_context.hpp"
#include "shell/x11_ids.hpp"

namespace lumbrex::shell {
namespace {
std::vector<WindowHook>& page_loaded_hooks() {
  static std::vector<WindowHook> hooks;
  return hooks;
}

std::vector<WindowHook>& page_ready_hooks() {
  static std::vector<WindowHook> hooks;
  return hooks;
}
WindowHook g_trusted_view;

// Creation order is kept so that related views and event delivery are predictable.
std::vector<std::unique_ptr<AppWindow>>& table() {
  static std::vector<std::unique_ptr<AppWindow>> windows;
  return windows;
}

// A view whose web process ended is no company for a new one: created beside it, the new view
// starts the process again, and the crashed page's own reload no longer brings it back.
WebKitWebView* any_trusted_view() {
  for (auto& w : table())
    if (w->trusted && w->view && !w->process_down) return w->view;
  return nullptr;
}

geometry::Record current_geometry(const AppWindow& w) {
  geometry::Record r;
  gtk_window_get_position(w.window, &r.x, &r.y);
  gtk_window_get_size(w.window, &r.width, &r.height);
  return r;
}

// --- window signals --------------------------------------------------------------------------

// A forced shutdown or a crash saves nothing at exit: a window's new place is written soon
// after it settles, once for a burst of moves.
constexpr guint kSaveAfterMoveMs = 1000;
guint g_save_timer = 0;

gboolean save_geometry_now(gpointer) {
  g_save_timer = 0;
  if (Status saved = geometry::save(); !saved)
    logger::log_line("WARN", "cannot save window state: " + saved.error());
  return G_SOURCE_REMOVE;
}

void save_geometry_soon() {
  if (g_save_timer != 0) g_source_remove(g_save_timer);
  g_save_timer = g_timeout_add(kSaveAfterMoveMs, save_geometry_now, nullptr);
}

// Where the window is now, told to the page when it changed. A window manager that reparents
// places the frame after the first configure events, and sends no configure of its own when the
// frame lands where the window asked to be: the map that follows is the moment to look again.
void take_geometry(AppWindow& w) {
  geometry::Record r = current_geometry(w);
  geometry::update(w.label, r);
  save_geometry_soon();
  bool moved = !w.placed || r.x != w.last_x || r.y != w.last_y;
  bool resized = !w.placed || r.width != w.last_width || r.height != w.last_height;
  w.placed = true;
  w.last_x = r.x, w.last_y = r.y, w.last_width = r.width, w.last_height = r.height;
  int s = scale_factor(w);
  if (moved) events::deliver(window_event(w.label, "moved"), {{"x", r.x * s}, {"y", r.y * s}});
  if (resized)
    events::deliver(window_event(w.label, "resized"),
                    {{"width", r.width * s}, {"height", r.height * s}});
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  take_geometry(*static_cast<AppWindow*>(data));
  return FALSE;
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
  take_geometry(*static_cast<AppWindow*>(data));
  return FALSE;
}

// Bars take no focus when clicked, so a press counts as much as a focus does.
std::optional<std::string> g_last_active;

void on_active(GObject*, GParamSpec*, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  bool active = gtk_window_is_active(w->window) != FALSE;
  if (active) g_last_active = w->label;
  events::deliver(window_event(w->label, "focus"), active);
}

gboolean on_press(GtkWidget*, GdkEventButton*, gpointer data) {
  g_last_active = static_cast<AppWindow*>(data)->label;
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  std::string event = window_event(w->label, "close-requested");
  if (!events::anyone_listening(event)) {
    if (!w->hide_on_close) return FALSE;  // no one to ask: the window goes
    gtk_widget_hide(GTK_WIDGET(w->window));
    return TRUE;
  }
  events::deliver(event, nullptr);
  return TRUE;  // the page decides (bridge.js destroys it unless the handler prevents that)
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  // The view goes after this handler; nothing of it may reach the record erased below.
  if (w->reload_timer) g_source_remove(w->reload_timer);
  detach_bridge(*w);
  g_signal_handlers_disconnect_by_data(w->view, w);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_context(w->view), w);
  g_signal_handlers_disconnect_by_data(w->window, w);
  auto& all = table();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->get() == w) {
      all.erase(it);  // the record in the geometry store stays for the next window of this label
      break;
    }
}

// --- view signals ----------------------------------------------------------------------------

// A page without the bridge shows what it can show and nothing more: what WebKit would save to
// the Downloads folder instead (an attachment, a type it cannot display) is dropped.
gboolean decide_response(AppWindow& w, WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  bool shown = !is_attachment(disposition ? disposition : "") &&
               webkit_response_policy_decision_is_mime_type_supported(decision);
  if (shown) {
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
  }
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  const char* uri = webkit_uri_response_get_uri(response);
  logger::log_line("WARN", "[" + w.label + "] download refused: " + (uri ? uri : ""));
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE && !w->trusted)
    return decide_response(*w, WEBKIT_RESPONSE_POLICY_DECISION(decision));
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = raw ? raw : "";

  if (!w->trusted) {
    // The window's own rule hears of every address, also those refused below anyway: it may
    // act on them (a close address ends the window).
    bool allowed = !w->allow_navigation || w->allow_navigation(uri);
    allowed = allowed && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_web_url(uri);
    if (allowed)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Trusted pages stay on our scheme; a web link opens in the browser instead.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  bool user_link =
      webkit_navigation_action_is_user_gesture(action) ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  bool to_browser = is_web_url(uri) && user_link;
  // The address is the page's: a banner can make it as long as it likes.
  const std::string shown_uri = logger::outside_field(uri);
  logger::log_line("WARN", "[" + w->label + "] navigation refused: " + shown_uri +
                               (to_browser ? " (opening it in the browser)" : ""));
  if (to_browser) {
    open_url(uri, [shown_uri](Status done) {
      if (!done)
        logger::log_line("WARN", "open in browser failed: " + shown_uri + ": " + done.error());
    });
  }
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    events::forget_all(*w);  // a new page listens afresh
    w->process_down = false;
  }
  if (event == WEBKIT_LOAD_FINISHED)
    for (const auto& hook : page_loaded_hooks()) hook(*w);
}

gboolean reload_after_crash(gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  w->reload_timer = 0;
  webkit_web_view_reload(w->view);
  return G_SOURCE_REMOVE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  w->process_down = true;
  auto d = w->crashes.on_crash(CrashReloads::Clock::now());
  std::string line =
      "[" + w->label + "] web process ended (" +
      (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash") + "); ";
  if (d.loop) {
    using std::chrono::seconds;
    auto in_s = [](auto span) {
      return std::to_string(std::chrono::duration_cast<seconds>(span).count());
    };
    line += "crash loop (" + std::to_string(d.crashes_in_window) + " crashes within " +
            in_s(CrashReloads::kWindow) + " s); reloading the page in " + in_s(d.delay) + " s";
  } else {
    line += "reloading the page";
  }
  logger::log_line("ERROR", line);
  if (w->reload_timer) g_source_remove(w->reload_timer);
  w->reload_timer = 0;
  if (d.delay.count() == 0)
    reload_after_crash(w);
  else
    w->reload_timer = g_timeout_add(
        static_cast<guint>(std::chrono::duration_cast<std::chrono::milliseconds>(d.delay).count()),
        reload_after_crash, w);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // pages open windows through the bridge only
}

// Whatever else starts a download in a page without the bridge (a link with the download
// attribute, a script) ends here before anything is written.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  webkit_download_cancel(download);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  logger::log_line("WARN", "[" + w->label + "] download refused: " + (uri ? uri : ""));
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  (void)apply_window_op(*static_cast<AppWindow*>(data), WindowOp::destroy);
  return TRUE;
}

void connect_signals(AppWindow& w) {
  g_signal_connect(w.window, "configure-event", G_CALLBACK(on_configure), &w);
  g_signal_connect(w.window, "map-event", G_CALLBACK(on_map), &w);
  g_signal_connect(w.window, "notify::is-active", G_CALLBACK(on_active), &w);
  g_signal_connect(w.window, "delete-event", G_CALLBACK(on_delete), &w);
  g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroy), &w);
  g_signal_connect(w.view, "button-press-event", G_CALLBACK(on_press), &w);
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
  g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), &w);
  g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &w);
  g_signal_connect(w.view, "create", G_CALLBACK(on_create), &w);
  if (!w.trusted) {
    // The context is this view's own (web::new_isolated_view) and ends with it.
    g_signal_connect(webkit_web_view_get_context(w.view), "download-started",
                     G_CALLBACK(on_download_started), &w);
    if (w.close_on_escape)
      g_signal_connect(w.window, "key-press-event", G_CALLBACK(on_key_press), &w);
  }
}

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

void place(AppWindow& w, const WindowConfig& c) {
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

gboolean destroy_later(gpointer data) {
  gtk_widget_destroy(GTK_WIDGET(data));
  g_object_unref(data);
  return G_SOURCE_REMOVE;
}
}  // namespace

void add_page_loaded_hook(WindowHook hook) { page_loaded_hooks().push_back(std::move(hook)); }

void add_page_ready_hook(WindowHook hook) { page_ready_hooks().push_back(std::move(hook)); }

void page_ready(AppWindow& w) {
  for (const auto& hook : page_ready_hooks()) hook(w);
}
void set_trusted_view_hook(WindowHook hook) { g_trusted_view = std::move(hook); }

AppWindow* find_window(std::string_view label) {
  for (auto& w : table())
    if (w->label == label) return w.get();
  return nullptr;
}

std::optional<std::string> last_active_label() { return g_last_active; }

std::vector<AppWindow*> all_windows() {
  std::vector<AppWindow*> out;
  for (auto& w : table()) out.push_back(w.get());
  return out;
}

std::string window_event(std::string_view label, std::string_view kind) {
  return "lumbrex://window/" + std::string(label) + "/" + std::string(kind);
}

Result<AppWindow*> create_window(const WindowConfig& c) {
  if (!valid_label(c.label)) return fail("invalid window label `" + c.label + "`");
  if (find_window(c.label)) return fail("a window with label `" + c.label + "` already exists");
  auto w = std::make_unique<AppWindow>();
  w->label = c.label;
  w->trusted = may_use_bridge(c.label);
  std::string uri;
  if (w->trusted) {
    uri = app_page_uri(c.page.empty() ? c.url : c.page);
    if (uri.empty()) return fail("window `" + c.label + "` may only show pages of lumbrex://app/");
  } else {
    uri = c.url;
    if (!is_web_url(uri)) return fail("window `" + c.label + "` may only show http(s) pages");
    w->allow_navigation = c.allow_navigation;
    w->close_on_escape = c.close_on_escape;
  }
  w->hide_on_close = c.hide_on_close;

  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(w->window, c.title.c_str());
  gtk_window_set_decorated(w->window, c.decorated);
  gtk_window_set_keep_above(w->window, c.always_on_top);
  gtk_window_set_resizable(w->window, c.resizable);
  gtk_window_set_skip_taskbar_hint(w->window, c.skip_taskbar);
  gtk_window_set_skip_pager_hint(w->window, c.skip_taskbar);
  gtk_window_set_focus_on_map(w->window, c.focus);

  if (w->trusted) {
    w->content = webkit_user_content_manager_new();
    w->view = web::new_trusted_view(any_trusted_view(), w->content);
    g_object_unref(w->content);  // the view holds it from here on
    attach_bridge(*w);
    add_page_catalog(w->content);
    if (g_trusted_view) g_trusted_view(*w);
  } else {
    w->view = web::new_isolated_view();
  }
  // A window that cannot be resized takes its content's size, not the default size.
  if (!c.resizable && c.width > 0 && c.height > 0)
    gtk_widget_set_size_request(GTK_WIDGET(w->view), c.width, c.height);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  connect_signals(*w);
  AppWindow* made = w.get();
  table().push_back(std::move(w));

  // The page first: the web process it starts takes longer than anything else a window needs,
  // and the window is placed while that process starts.
  webkit_web_view_load_uri(made->view, uri.c_str());
  place(*made, c);
  gtk_widget_show(GTK_WIDGET(made->view));
  if (c.visible)
    gtk_widget_show(GTK_WIDGET(made->window));
  else
    gtk_widget_realize(GTK_WIDGET(made->window));  // an X id for the commands, even while hidden
  return made;
}

Status apply_window_op(AppWindow& w, WindowOp op) {
  GtkWindow* win = w.window;
  switch (op) {
    case WindowOp::show:
      gtk_widget_show(GTK_WIDGET(win));
      break;
    case WindowOp::hide:
      gtk_widget_hide(GTK_WIDGET(win));
      break;
    case WindowOp::focus:
      gtk_widget_show(GTK_WIDGET(win));
      gtk_window_present_with_time(win, x_server_time(GTK_WIDGET(win)));
      break;
    case WindowOp::minimize:
      gtk_window_iconify(win);
      break;
    case WindowOp::unminimize:
      gtk_window_deiconify(win);
      break;
    case WindowOp::toggle_maximize:
      if (gtk_window_is_maximized(win))
        gtk_window_unmaximize(win);
      else
        gtk_window_maximize(win);
      break;
    case WindowOp::close:
      if (!on_delete(GTK_WIDGET(win), nullptr, &w)) return apply_window_op(w, WindowOp::destroy);
      break;
    case WindowOp::destroy:
      // Later, not now: the request that asks for it may come from this very window's page.
      gtk_widget_hide(GTK_WIDGET(win));
      g_idle_add(destroy_later, g_object_ref(win));
      break;
  }
  return ok();
}

nlohmann::json outer_position(const AppWindow& w) {
  int x = 0, y = 0;
  gtk_window_get_position(w.window, &x, &y);
  int s = scale_factor(w);
  return {{"x", x * s}, {"y", y * s}};
}

int scale_factor(const AppWindow& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

bar::Caller caller_of(const AppWindow& w) {
  bar::Caller c;
  c.label = w.label;
  c.window = w.window;
  return c;
}

void record_all_geometry() {
  for (auto& w : table())
    if (gtk_widget_get_mapped(GTK_WIDGET(w->window)))
      geometry::update(w->label, current_geometry(*w));
}

void destroy_all_windows() {
  while (!table().empty()) gtk_widget_destroy(GTK_WIDGET(table().back()->window));
}

// --- the native face (shell.hpp) -------------------------------------------------------------

Status open_window(const WindowConfig& config) {
  auto made = create_window(config);
  if (!made) return fail(made.error());
  return ok();
}

bool window_exists(const std::string& label) { return find_window(label) != nullptr; }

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

std::vector<std::string> window_labels() {
  std::vector<std::string> out;
  for (auto& w : table()) out.push_back(w->label);
  return out;
}

Status window_op(const std::string& label, WindowOp op) {
  AppWindow* w = find_window(label);
  if (!w) return fail("window `" + label + "` not found");
  return apply_window_op(*w, op);
}

}  // namespace lumbrex::shell
