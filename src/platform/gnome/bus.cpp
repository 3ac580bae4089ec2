#include "platform/gnome/bus.hpp"

#include <pthread.h>

namespace lumbrex::platform::gnome {

Result<GDBusConnection*> session_connection() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) {
    std::string why = error ? error->message : "no session bus";
    g_clear_error(&error);
    return fail(why);
  }
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!connection) {
    std::string why = error->message;
    g_clear_error(&error);
    return fail(why);
  }
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  return connection;
}

bool name_owned(GDBusConnection* connection, const char* name) {
  GVariant* owned = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      2000, nullptr, nullptr);
  gboolean has = FALSE;
  if (owned) {
    g_variant_get(owned, "(b)", &has);
    g_variant_unref(owned);
  }
  return has;
}

Result<std::unique_ptr<ShellBus>> ShellBus::connect(GDBusConnection* connection) {
  if (!name_owned(connection, kShellBusName)) {
    g_object_unref(connection);
    return fail(std::string(kShellBusName) + " is not on the session bus");
  }
  return std::unique_ptr<ShellBus>(new ShellBus(connection));
}

ShellBus::ShellBus(GDBusConnection* connection)
    : connection_(connection),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)),
      thread_([this] { run(); }) {}

ShellBus::~ShellBus() {
  // A source of the loop's own context: it runs once the loop does, even if it has not yet.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_, nullptr);
  g_source_attach(quit, context_);
  g_source_unref(quit);
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
  g_object_unref(connection_);
}

void ShellBus::listen(std::function<void()> on_change) {
  std::lock_guard lock(listen_mu_);
  on_change_ = std::move(on_change);
}

void ShellBus::notify() {
  std::function<void()> f;
  {
    std::lock_guard lock(listen_mu_);
    f = on_change_;
  }
  if (f) f();
}

Reply ShellBus::call(const char* method, GVariant* args, const char* reply_type, int timeout_ms) {
  GError* error = nullptr;
  GVariant* value =
      g_dbus_connection_call_sync(connection_, kShellBusName, kShellPath, kShellInterface, method,
                                  args, reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, &error);
  Reply r;
  if (value) {
    r.value.reset(value);
    return r;
  }
  if (gchar* name = g_dbus_error_get_remote_error(error)) {
    r.error_name = name;
    g_free(name);
    g_dbus_error_strip_remote_error(error);
  }
  r.error = error->message;
  g_error_free(error);
  return r;
}

void ShellBus::run() {
  pthread_setname_np(pthread_self(), "lumbrex-gnome");
  g_main_context_push_thread_default(context_);
  // Signals and name changes are dispatched to the context that was the thread's default when
  // they were subscribed: this one.
  const guint changed = g_dbus_connection_signal_subscribe(
      connection_, kShellBusName, kShellInterface, "Changed", kShellPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer self) { static_cast<ShellBus*>(self)->notify(); },
      this, nullptr);
  const guint watch = g_bus_watch_name_on_connection(
      connection_, kShellBusName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        auto* bus = static_cast<ShellBus*>(self);
        if (!bus->present_.exchange(true)) bus->notify();
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        auto* bus = static_cast<ShellBus*>(self);
        if (bus->present_.exchange(false)) bus->notify();
      },
      this, nullptr);
  g_main_loop_run(loop_);
  g_bus_unwatch_name(watch);
  g_dbus_connection_signal_unsubscribe(connection_, changed);
  // What is still queued on this context (the unsubscriptions' own clean-up) is served here,
  // before the context goes.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_context_pop_thread_default(context_);
}

}  // namespace lumbrex::platform::gnome
