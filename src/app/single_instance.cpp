#include "app/single_instance.hpp"

#include <gio/gio.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "logger/format.hpp"
#include "platform/process_info.hpp"
#include "util/identity.hpp"

namespace lumbrex::app::single_instance {
namespace {
constexpr const char* kObjectPath = "/com/quendorlabs/lumbrex";
// The interface of the freedesktop application specification: launchers know it, and its
// Activate carries the startup-notification id.
constexpr const char* kInterface = "org.freedesktop.Application";
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";
// A running instance that has not answered by then is taken to be stuck.
constexpr int kActivateTimeoutMs = 10000;
// Giving the name up at exit is a courtesy (the bus drops it when the process ends anyway), so
// a bus that does not answer gets this long and no more.
constexpr int kReleaseTimeoutMs = 500;
// The owner may vanish between our request and our call (it crashed just then), or be on its
// way out; try again.
constexpr int kAttempts = 3;
// The answer of an owner that is exiting: the caller waits for the name to change hands.
constexpr const char* kLeavingError = "com.quendorlabs.lumbrex.Error.Exiting";
// An exit ends within its report's 3 s and the reservation watcher's 2 s; an owner still holding
// the name long after that is stuck.
constexpr guint kLeavingWaitMs = 20000;

// DBUS_NAME_FLAG_DO_NOT_QUEUE and the replies of RequestName.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kQueue = 0;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kInQueue = 2;
constexpr guint32 kAlreadyOwner = 4;

OnActivate g_on_activate;
GDBusConnection* g_owner_bus = nullptr;  // set while this process owns the name
// Set once the exit has begun; read on the bus's own thread.
std::atomic<bool> g_leaving{false};

void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  // A call that waited in the main loop while the exit ran.
  if (g_leaving) {
    g_dbus_method_invocation_return_dbus_error(invocation, kLeavingError, "Lumbrex is exiting");
    return;
  }
  std::string startup_id;
  if (g_strcmp0(method, "Activate") == 0) {
    GVariant* data = nullptr;
    g_variant_get(parameters, "(@a{sv})", &data);
    const gchar* id = nullptr;
    if (g_variant_lookup(data, "desktop-startup-id", "&s", &id) && id) startup_id = id;
    g_variant_unref(data);
  }
  // Answer first: the caller only waits to know that it may end.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (g_on_activate) g_on_activate(startup_id);
}

const GDBusInterfaceVTable kVTable = {on_method, nullptr, nullptr, {}};

// Runs on the bus's own thread, for every message. The exit holds the main thread for seconds
// (the exit report), so a call that would wait for the main loop is refused here, at once: a
// process on its way out must not tell a new start that it shows the bars.
GDBusMessage* refuse_while_leaving(GDBusConnection* bus, GDBusMessage* message, gboolean incoming,
                                   gpointer) {
  if (!incoming || !g_leaving ||
      g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
      g_strcmp0(g_dbus_message_get_path(message), kObjectPath) != 0)
    return message;
  GDBusMessage* refusal =
      g_dbus_message_new_method_error(message, kLeavingError, "%s", "Lumbrex is exiting");
  g_dbus_connection_send_message(bus, refusal, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
  g_object_unref(refusal);
  g_object_unref(message);
  return nullptr;
}

std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

bool register_object(GDBusConnection* bus, std::string& why) {
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  if (!node) {
    why = take_error(error);
    return false;
  }
  guint id = g_dbus_connection_register_object(bus, kObjectPath, node->interfaces[0], &kVTable,
                                               nullptr, nullptr, &error);
  g_dbus_node_info_unref(node);
  if (id == 0) {
    why = take_error(error);
    return false;
  }
  g_dbus_connection_add_filter(bus, refuse_while_leaving, nullptr, nullptr);
  return true;
}

// A call to the bus itself; null with why set when it failed. gone tells whether it failed
// because the name asked about has no owner (any more).
GVariant* ask_bus(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type,
                  std::string& why, bool* gone = nullptr) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, args,
      G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    if (gone) *gone = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    why = take_error(error);
  }
  return reply;
}

// The reply of RequestName, or 0 with why set.
guint32 request_name(GDBusConnection* bus, guint32 flags, std::string& why) {
  GVariant* reply =
      ask_bus(bus, "RequestName", g_variant_new("(su)", kIdentifier, flags), "(u)", why);
  if (!reply) return 0;
  guint32 code = 0;
  g_variant_get(reply, "(u)", &code);
  g_variant_unref(reply);
  return code;
}

struct Owner {
  std::string unique_name;  // the connection that holds the name now
  guint32 pid = 0;
};

// Who holds the name: none with gone set when nobody does any more.
std::optional<Owner> name_owner(GDBusConnection* bus, bool& gone, std::string& why) {
  gone = false;
  GVariant* reply =
      ask_bus(bus, "GetNameOwner", g_variant_new("(s)", kIdentifier), "(s)", why, &gone);
  if (!reply) return std::nullopt;
  Owner owner;
  const gchar* unique = nullptr;
  g_variant_get(reply, "(&s)", &unique);
  owner.unique_name = unique;
  g_variant_unref(reply);
  // Asked of the unique name, so that the answer is about the very connection asked next.
  reply = ask_bus(bus, "GetConnectionUnixProcessID",
                  g_variant_new("(s)", owner.unique_name.c_str()), "(u)", why, &gone);
  if (!reply) return std::nullopt;
  g_variant_get(reply, "(u)", &owner.pid);
  g_variant_unref(reply);
  return owner;
}

std::string foreign_owner_text(const Owner& owner) {
  auto info = platform::process_info(owner.pid);
  std::string who = "pid " + std::to_string(owner.pid);
  if (!info.path.empty()) who += ", " + logger::outside_field(info.path);
  return std::string("the bus name ") + kIdentifier + " is held by another program (" + who +
         "), not by Lumbrex; this start runs on its own";
}

// Waits until the name is no longer held by the connection `leaving`; false past the deadline.
bool wait_for_new_owner(GDBusConnection* bus, const std::string& leaving) {
  struct Watch {
    const std::string& leaving;
    bool changed = false;
    bool late = false;
  } watch{leaving};
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kIdentifier, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant* parameters, gpointer data) {
        auto* w = static_cast<Watch*>(data);
        const gchar* now = nullptr;
        g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &now);
        if (w->leaving != now) w->changed = true;
      },
      &watch, nullptr);
  GSource* deadline = g_timeout_source_new(kLeavingWaitMs);
  g_source_set_callback(
      deadline,
      [](gpointer data) {
        static_cast<Watch*>(data)->late = true;
        return G_SOURCE_REMOVE;
      },
      &watch, nullptr);
  g_source_attach(deadline, context);
  // The name may have changed hands before the subscription was in place.
  std::string ignored;
  bool gone = false;
  if (GVariant* reply =
          ask_bus(bus, "GetNameOwner", g_variant_new("(s)", kIdentifier), "(s)", ignored, &gone)) {
    const gchar* now = nullptr;
    g_variant_get(reply, "(&s)", &now);
    if (leaving != now) watch.changed = true;
    g_variant_unref(reply);
  } else if (gone) {
    watch.changed = true;
  }
  while (!watch.changed && !watch.late) g_main_context_iteration(context, TRUE);
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  g_source_destroy(deadline);
  g_source_unref(deadline);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return watch.changed;
}

enum class Sent { answered, owner_gone, owner_leaving, no_answer };

Sent activate_owner(GDBusConnection* bus, const std::string& owner, std::string& why) {
  GVariantBuilder data;
  g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id && *id)
    g_variant_builder_add(&data, "{sv}", "desktop-startup-id", g_variant_new_string(id));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, owner.c_str(), kObjectPath, kInterface, "Activate", g_variant_new("(a{sv})", &data),
      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kActivateTimeoutMs, nullptr, &error);
  if (reply) {
    g_variant_unref(reply);
    return Sent::answered;
  }
  bool gone = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
              g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
  gchar* remote = g_dbus_error_get_remote_error(error);
  const bool leaving = g_strcmp0(remote, kLeavingError) == 0;
  g_free(remote);
  why = take_error(error);
  if (leaving) return Sent::owner_leaving;
  return gone ? Sent::owner_gone : Sent::no_answer;
}
}  // namespace

Claim claim(OnActivate on_activate) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return {Outcome::unguarded, "no session bus: " + take_error(error)};
  // The object is there before the name, so a later start that finds the name finds the object.
  g_on_activate = std::move(on_activate);
  std::string why;
  if (!register_object(bus, why)) return {Outcome::unguarded, "cannot export " + why};
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    guint32 code = request_name(bus, kDoNotQueue, why);
    if (code == 0) return {Outcome::unguarded, "cannot own the bus name: " + why};
    // The connection stays open for the life of the process, and the name with it.
    if (code == kPrimaryOwner || code == kAlreadyOwner) {
      g_owner_bus = bus;
      return {Outcome::first, ""};
    }
    // Only a Lumbrex is asked to show its bars: any program may take the name, and one that is
    // not ours must not keep every start from running.
    bool gone = false;
    auto owner = name_owner(bus, gone, why);
    if (!owner && gone) continue;
    if (!owner) return {Outcome::unguarded, "cannot tell who holds the bus name: " + why};
    if (!platform::runs_our_executable(owner->pid)) {
      // In the queue behind it, this process takes the name over when that program lets go,
      // and later starts come to it then.
      const guint32 queued = request_name(bus, kQueue, why);
      if (queued == kInQueue || queued == kPrimaryOwner) g_owner_bus = bus;
      if (queued == kPrimaryOwner) return {Outcome::first, ""};  // it has just gone
      return {Outcome::unguarded, foreign_owner_text(*owner)};
    }
    switch (activate_owner(bus, owner->unique_name, why)) {
      case Sent::answered:
        return {Outcome::handed_over, ""};
      case Sent::no_answer:
        return {Outcome::no_answer, why};
      case Sent::owner_leaving:
        // This start runs once the name is free, or shows the bars of the one that took it.
        if (!wait_for_new_owner(bus, owner->unique_name))
          return {Outcome::no_answer, "it is exiting but has not let go of the bus name"};
        break;
      case Sent::owner_gone:
        break;
    }
  }
  return {Outcome::no_answer, why};
}

void stop_answering() { g_leaving = true; }

void release() {
  if (!g_owner_bus) return;
  GVariant* reply = g_dbus_connection_call_sync(
      g_owner_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "ReleaseName", g_variant_new("(s)", kIdentifier), nullptr, G_DBUS_CALL_FLAGS_NONE,
      kReleaseTimeoutMs, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
  g_on_activate = nullptr;
  g_owner_bus = nullptr;
}

}  // namespace lumbrex::app::single_instance
