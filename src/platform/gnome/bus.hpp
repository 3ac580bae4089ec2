#pragma once
// The session-bus side of the GNOME Shell extension: blocking calls on the caller's thread, and
// the extension's Changed signal and its coming and going heard on a thread of our own with its
// own GMainContext, never on the GTK main loop's.
// The extension's name alone proves nothing: any program may hold io.github.lumbrex.Shell while
// the shell has extensions off (the lock screen). Only the connection that owns org.gnome.Shell
// is spoken to, and only while it owns our name too.
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "util/result.hpp"

namespace lumbrex::platform::gnome {

inline constexpr const char* kShellBusName = "io.github.lumbrex.Shell";
inline constexpr const char* kShellPath = "/io/github/lumbrex/Shell";
inline constexpr const char* kShellInterface = "io.github.lumbrex.Shell";
inline constexpr const char* kGnomeShellName = "org.gnome.Shell";

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A method's answer: the reply, or the D-Bus error's name (empty when the bus itself failed) and
// its text.
struct Reply {
  Variant value;
  std::string error_name;
  std::string error;
  // The extension was not there to answer: the shell does not serve it now, or no longer has
  // its object or method (it was turned off, or is leaving).
  bool away = false;
  explicit operator bool() const { return value != nullptr; }
};

// A private connection to the session bus (the shared one would end the process when the bus
// goes away); the caller owns the reference.
Result<GDBusConnection*> session_connection();

// The unique name of the connection that owns a name; empty when none does or the bus cannot
// say.
std::string name_owner(GDBusConnection* connection, const char* name);

// The shell's unique name when it serves our extension (owns both org.gnome.Shell and the
// extension's name); empty otherwise.
std::string shell_serving(GDBusConnection* connection);

class ShellBus {
 public:
  // Takes the connection over and leaves its ticket (ticket.hpp); fails (and drops the
  // connection) when the shell does not serve the extension or the ticket cannot be left.
  static Result<std::unique_ptr<ShellBus>> connect(GDBusConnection* connection);
  ~ShellBus();
  // Ends the bus's thread and waits for it; the owner calls it while what the thread calls back
  // is still whole. Later calls do nothing.
  void stop();
  ShellBus(const ShellBus&) = delete;
  ShellBus& operator=(const ShellBus&) = delete;

  // Calls one of the extension's methods on the shell and waits for its answer. args is
  // consumed when floating. Fails at once while the shell does not serve the extension.
  Reply call(const char* method, GVariant* args, const char* reply_type, int timeout_ms = 5000);

  // The interface version the running extension publishes; 0 when it cannot be read.
  std::uint32_t version();

  // For blocking calls of others' on the same bus.
  GDBusConnection* connection() const { return connection_; }

  // Whether the shell serves the extension, as last heard.
  bool present() const { return present_; }

  // on_change runs on the bus's thread after a Changed, and when the extension came or went. A
  // burst is served as one: while on_change runs, the changes that come are one more call.
  void listen(std::function<void()> on_change);
  // Runs on_change once more after delay, as a Changed would (the bus's thread only).
  void again_in(std::chrono::milliseconds delay);

 private:
  ShellBus(GDBusConnection* connection, std::string shell, std::filesystem::path ticket);
  void run();
  void request();
  void notify();
  // On the bus's thread: a name of the two changed owner.
  void owner_is(const char* name, const char* owner);
  void introduce();
  std::string target();
  Reply call_on(const char* iface, const char* method, GVariant* args, const char* reply_type,
                int timeout_ms);

  GDBusConnection* connection_;
  const std::filesystem::path ticket_;
  GMainContext* context_;
  GMainLoop* loop_;
  std::mutex owners_mu_;
  std::string shell_owner_;      // of org.gnome.Shell
  std::string extension_owner_;  // of io.github.lumbrex.Shell
  std::atomic<bool> present_{true};
  bool queued_ = false;  // the bus's thread only
  std::mutex listen_mu_;
  std::function<void()> on_change_;
  std::thread thread_;
};

}  // namespace lumbrex::platform::gnome
