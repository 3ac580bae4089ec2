#include "platform/kwin/bus.hpp"

#include <gio/gio.h>
#include <pthread.h>

#include <future>
#include <thread>

#include "logger/log.hpp"
#include "platform/kwin/scripts.hpp"

namespace lumbrex::platform::kwin {
namespace {

constexpr int kCallTimeoutMs = 3000;
constexpr const char* kKWin = "org.kde.KWin";

constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.lumbrex.KWin">
    <method name="Report"><arg type="s" name="state" direction="in"/></method>
    <method name="Take">
      <arg type="s" name="token" direction="in"/>
      <arg type="s" name="operation" direction="out"/>
    </method>
    <method name="Done"><arg type="s" name="answer" direction="in"/></method>
  </interface>
</node>)XML";

std::string take_error(GError*& error) {
  std::string text = error ? error->message : "unknown D-Bus error";
  g_clear_error(&error);
  return text;
}

class GBus final : public Bus {
 public:
  GBus(GDBusConnection* conn, std::string kwin_owner, ScriptCalls calls)
      : conn_(conn), kwin_owner_(std::move(kwin_owner)), calls_(std::move(calls)) {}

  ~GBus() override {
    if (loop_) {
      // The object goes away on its own thread, whose context its calls come through.
      g_main_context_invoke(
          ctx_,
          [](gpointer self) -> gboolean {
            auto* b = static_cast<GBus*>(self);
            if (b->registration_) g_dbus_connection_unregister_object(b->conn_, b->registration_);
            if (b->owner_watch_) g_dbus_connection_signal_unsubscribe(b->conn_, b->owner_watch_);
            g_main_loop_quit(b->loop_);
            return G_SOURCE_REMOVE;
          },
          this);
      if (thread_.joinable()) thread_.join();
      g_main_loop_unref(loop_);
      g_main_context_unref(ctx_);
    }
    g_object_unref(conn_);
  }

  Status start() {
    ctx_ = g_main_context_new();
    loop_ = g_main_loop_new(ctx_, FALSE);
    std::promise<Status> registered;
    thread_ = std::thread([this, &registered] {
      pthread_setname_np(pthread_self(), "lumbrex-kwin");
      g_main_context_push_thread_default(ctx_);
      registered.set_value(export_object());
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(ctx_);
    });
    return registered.get_future().get();
  }

  std::string unique_name() const override { return g_dbus_connection_get_unique_name(conn_); }

  Status run_script(const std::string& file, const std::string& plugin) override {
    auto id = call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                   g_variant_new("(ss)", file.c_str(), plugin.c_str()), G_VARIANT_TYPE("(i)"));
    if (!id) return fail(id.error());
    gint32 number = -1;
    g_variant_get(*id, "(i)", &number);
    g_variant_unref(*id);
    // KWin refuses a plugin name that is loaded already with -1.
    if (number < 0) return fail("KWin did not load the script " + plugin);
    // Plasma 5.27 puts a script at /<id>; older ones at /Scripting/Script<id>.
    Status ran = fail("");
    for (const std::string& path :
         {"/" + std::to_string(number), "/Scripting/Script" + std::to_string(number)}) {
      auto r = call(path.c_str(), "org.kde.kwin.Script", "run", nullptr, nullptr);
      if (r) {
        g_variant_unref(*r);
        return ok();
      }
      ran = fail(r.error());
    }
    unload(plugin);
    return fail("KWin did not run the script " + plugin + ": " + ran.error());
  }

  void unload(const std::string& plugin) override {
    auto r = call("/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                  g_variant_new("(s)", plugin.c_str()), nullptr);
    if (r)
      g_variant_unref(*r);
    else
      logger::log_line("WARN", "KWin script " + plugin + " not unloaded: " + r.error());
  }

 private:
  Result<GVariant*> call(const char* path, const char* iface, const char* method, GVariant* args,
                         const GVariantType* reply_type) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(conn_, kKWin, path, iface, method, args,
                                                  reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  kCallTimeoutMs, nullptr, &error);
    if (!reply) return fail(take_error(error));
    return reply;
  }

  Status export_object() {
    GError* error = nullptr;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (!info) return fail(take_error(error));
    static const GDBusInterfaceVTable vtable{&GBus::on_call, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(conn_, kObjectPath, info->interfaces[0],
                                                      &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(info);
    if (!registration_) return fail(take_error(error));
    // Delivered on this thread, as the calls are: the owner they are checked against changes here.
    owner_watch_ = g_dbus_connection_signal_subscribe(
        conn_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", kKWin, G_DBUS_SIGNAL_FLAGS_NONE, &GBus::on_owner_changed, this,
        nullptr);
    return ok();
  }

  static void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* params, gpointer self) {
    auto* b = static_cast<GBus*>(self);
    const gchar *name = nullptr, *before = nullptr, *now = nullptr;
    g_variant_get(params, "(&s&s&s)", &name, &before, &now);
    b->kwin_owner_ = now;
    logger::log_line("INFO", *now ? std::string("KWin came on the session bus as ") + now
                                  : std::string("KWin left the session bus"));
    logger::run_logging_exceptions("KWin owner", [&] { b->calls_.kwin(*now != '\0'); });
  }

  static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                      const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                      gpointer self) {
    auto* b = static_cast<GBus*>(self);
    // Only KWin runs our scripts; nobody else on the bus tells us what windows there are.
    if (!sender || b->kwin_owner_ != sender) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.AccessDenied", "only KWin may call this object");
      return;
    }
    const std::string name = method;
    // A script waits for our answer: an operation nobody took comes to nothing.
    std::string work = "{}";
    logger::run_logging_exceptions("KWin script call", [&] {
      const gchar* text = nullptr;
      g_variant_get(params, "(&s)", &text);
      if (name == "Take") work = b->calls_.take(text);
      if (name == "Report") b->calls_.report(text);
      if (name == "Done") b->calls_.done(text);
    });
    g_dbus_method_invocation_return_value(
        invocation, name == "Take" ? g_variant_new("(s)", work.c_str()) : nullptr);
  }

  GDBusConnection* conn_;
  std::string kwin_owner_;  // on this object's thread only
  ScriptCalls calls_;
  GMainContext* ctx_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  guint registration_ = 0;
  guint owner_watch_ = 0;
};

}  // namespace

Result<std::unique_ptr<Bus>> Bus::open(ScriptCalls calls) {
  GError* error = nullptr;
  GDBusConnection* conn = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!conn) return fail("no session bus: " + take_error(error));
  GVariant* owner = g_dbus_connection_call_sync(
      conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", kKWin), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      nullptr, &error);
  if (!owner) {
    g_object_unref(conn);
    return fail("org.kde.KWin is not on the session bus: " + take_error(error));
  }
  const gchar* name = nullptr;
  g_variant_get(owner, "(&s)", &name);
  auto bus = std::make_unique<GBus>(conn, name, std::move(calls));
  g_variant_unref(owner);
  if (Status s = bus->start(); !s) return fail("cannot export our D-Bus object: " + s.error());
  return std::unique_ptr<Bus>(std::move(bus));
}

}  // namespace lumbrex::platform::kwin
