#include "shell/windows.hpp"

#include <algorithm>
#include <memory>

#include "logger/log.hpp"
#include "shell/bridge.hpp"
#include "shell/events.hpp"
#include "shell/geometry_store.hpp"
#include "shell/page_catalog.hpp"
#include "shell/policy.hpp"
#include "shell/view_signals.hpp"
#include "shell/web_context.hpp"
#include "shell/window_place.hpp"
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
  connect_view_signals(w);
  if (!w.trusted && w.close_on_escape)
    g_signal_connect(w.window, "key-press-event", G_CALLBACK(on_key_press), &w);
}

gboolean destroy_later(gpointer data) {
  gtk_widget_destroy(GTK_WIDGET(data));
  g_object_unref(data);
  return G_SOURCE_REMOVE;
}
}  // namespace

void add_page_loaded_hook(WindowHook hook) { page_loaded_hooks().push_back(std::move(hook)); }

void add_page_ready_hook(WindowHook hook) { page_ready_hooks().push_back(std::move(hook)); }

void page_loaded(AppWindow& w) {
  for (const auto& hook : page_loaded_hooks()) hook(w);
}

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
  place_new_window(*made, c);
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
