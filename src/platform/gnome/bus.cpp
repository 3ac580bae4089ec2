#include "platform/gnome/bus.hpp"

#include <pthread.h>

#include "logger/log.hpp"
#include "platform/gnome/ticket.hpp"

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

std::string name_owner(GDBusConnection* connection, const char* name) {
  GVariant* owner = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetNameOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
      2000, nullptr, nullptr);
  std::string out;
  if (owner) {
    const gchar* unique = nullptr;
    g_variant_get(owner, "(&s)", &unique);
    out = unique;
    g_variant_unref(owner);
  }
  return out;
}

std::string shell_serving(GDBusConnection* connection) {
  std::string shell = name_owner(connection, kGnomeShellName);
  if (shell.empty() || name_owner(connection, kShellBusName) != shell) return "";
  return shell;
}

Result<std::unique_ptr<ShellBus>> ShellBus::connect(GDBusConnection* connection) {
  std::string shell = shell_serving(connection);
  std::string why;
  if (shell.empty()) {
    why = std::string(kShellBusName) + " is not served by GNOME Shell on the session bus";
  } else if (auto ticket = leave_ticket(g_dbus_connection_get_unique_name(connection))) {
    return std::unique_ptr<ShellBus>(new ShellBus(connection, std::move(shell), *ticket));
  } else {
    why = "cannot show GNOME Shell that this is Lumbrex: " + ticket.error();
  }
  g_object_unref(connection);
  return fail(why);
}

ShellBus::ShellBus(GDBusConnection* connection, std::string shell, std::filesystem::path ticket)
    : connection_(connection),
      ticket_(std::move(ticket)),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)),
      shell_owner_(shell),
      extension_owner_(shell),
      thread_([this] { run(); }) {}

ShellBus::~ShellBus() {
  stop();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
  g_object_unref(connection_);
  take_ticket(ticket_);
}

void ShellBus::stop() {
  if (!thread_.joinable()) return;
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

// Coalesces: one notification waits at most, behind the one that may be running.
void ShellBus::request() {
  if (queued_) return;
  queued_ = true;
  GSource* source = g_idle_source_new();
  g_source_set_callback(
      source,
      [](gpointer self) -> gboolean {
        auto* bus = static_cast<ShellBus*>(self);
        bus->queued_ = false;
        bus->notify();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(source, context_);
  g_source_unref(source);
}

void ShellBus::again_in(std::chrono::milliseconds delay) {
  GSource* source = g_timeout_source_new(static_cast<guint>(delay.count()));
  g_source_set_callback(
      source,
      [](gpointer self) -> gboolean {
        static_cast<ShellBus*>(self)->request();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(source, context_);
  g_source_unref(source);
}

void ShellBus::owner_is(const char* name, const char* owner) {
  bool now = false;
  {
    std::lock_guard lock(owners_mu_);
    (g_strcmp0(name, kGnomeShellName) == 0 ? shell_owner_ : extension_owner_) = owner ? owner : "";
    now = !shell_owner_.empty() && shell_owner_ == extension_owner_;
  }
  if (present_.exchange(now) == now) return;
  if (now) introduce();
  request();
}

// The extension looks at our ticket at our first call, and tells Changed only to callers it
// admitted: a listener that never asked would never hear. A new extension (after the lock
// screen) knows nobody.
void ShellBus::introduce() {
  Reply r = call("WorkAreas", nullptr, "(aa{sv})");
  if (!r) logger::log_line("WARN", "GNOME Shell extension did not admit us: " + r.error);
}

std::string ShellBus::target() {
  std::lock_guard lock(owners_mu_);
  return present_ ? shell_owner_ : std::string();
}

Reply ShellBus::call(const char* method, GVariant* args, const char* reply_type, int timeout_ms) {
  return call_on(kShellInterface, method, args, reply_type, timeout_ms);
}

std::uint32_t ShellBus::version() {
  Reply r = call_on("org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", kShellInterface, "Version"), "(v)", 5000);
  if (!r) return 0;
  GVariant* inner = nullptr;
  g_variant_get(r.value.get(), "(v)", &inner);
  std::uint32_t v = 0;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) v = g_variant_get_uint32(inner);
  g_variant_unref(inner);
  return v;
}

Reply ShellBus::call_on(const char* iface, const char* method, GVariant* args,
                        const char* reply_type, int timeout_ms) {
  Reply r;
  const std::string shell = target();
  if (shell.empty()) {
    if (args) g_variant_unref(g_variant_ref_sink(args));
    r.error = std::string(kShellBusName) + " is not served by GNOME Shell now";
    r.away = true;
    return r;
  }
  GError* error = nullptr;
  GVariant* value =
      g_dbus_connection_call_sync(connection_, shell.c_str(), kShellPath, iface, method, args,
                                  reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, &error);
  if (value) {
    r.value.reset(value);
    return r;
  }
  if (gchar* name = g_dbus_error_get_remote_error(error)) {
    r.error_name = name;
    g_free(name);
    g_dbus_error_strip_remote_error(error);
  }
  for (const char* gone :
       {"ServiceUnknown", "NameHasNoOwner", "UnknownObject", "UnknownInterface", "UnknownMethod"})
    r.away = r.away || r.error_name == std::string("org.freedesktop.DBus.Error.") + gone;
  r.error = error->message;
  g_error_free(error);
  return r;
}

void ShellBus::run() {
  pthread_setname_np(pthread_self(), "lumbrex-gnome");
  g_main_context_push_thread_default(context_);
  // Signals and name changes are dispatched to the context that was the thread's default when
  // they were subscribed: this one. The extension sends Changed to us alone; one from anyone but
  // the shell is not heard.
  const guint changed = g_dbus_connection_signal_subscribe(
      connection_, nullptr, kShellInterface, "Changed", kShellPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer self) {
        auto* bus = static_cast<ShellBus*>(self);
        if (sender && bus->target() == sender) bus->request();
      },
      this, nullptr);
  guint watches[2];
  const char* names[2] = {kGnomeShellName, kShellBusName};
  for (int i = 0; i < 2; ++i)
    watches[i] = g_bus_watch_name_on_connection(
        connection_, names[i], G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar* name, const gchar* owner, gpointer self) {
          static_cast<ShellBus*>(self)->owner_is(name, owner);
        },
        [](GDBusConnection*, const gchar* name, gpointer self) {
          static_cast<ShellBus*>(self)->owner_is(name, nullptr);
        },
        this, nullptr);
  if (present_) introduce();
  g_main_loop_run(loop_);
  {
    // What is still queued below must not reach the listener, which is going.
    std::lock_guard lock(listen_mu_);
    on_change_ = nullptr;
  }
  for (guint w : watches) g_bus_unwatch_name(w);
  g_dbus_connection_signal_unsubscribe(connection_, changed);
  // What is still queued on this context (the unsubscriptions' own clean-up) is served here,
  // before the context goes.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_context_pop_thread_default(context_);
}

}  // namespace lumbrex::platform::gnome
