#pragma once
// The session-bus side of the GNOME Shell extension: blocking calls on the caller's thread, and
// the extension's Changed signal and its coming and going heard on a thread of our own with its
// own GMainContext, never on the GTK main loop's.
#include <gio/gio.h>

#include <atomic>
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
  explicit operator bool() const { return value != nullptr; }
};

// A private connection to the session bus (the shared one would end the process when the bus
// goes away); the caller owns the reference.
Result<GDBusConnection*> session_connection();

// Whether a name has an owner on the bus; false when the bus cannot say.
bool name_owned(GDBusConnection* connection, const char* name);

class ShellBus {
 public:
  // Takes the connection over; fails (and drops it) when the extension's name has no owner.
  static Result<std::unique_ptr<ShellBus>> connect(GDBusConnection* connection);
  ~ShellBus();
  ShellBus(const ShellBus&) = delete;
  ShellBus& operator=(const ShellBus&) = delete;

  // Calls one of the extension's methods and waits for its answer. args is consumed when
  // floating.
  Reply call(const char* method, GVariant* args, const char* reply_type, int timeout_ms = 5000);

  // Whether the extension's name has an owner, as last heard.
  bool present() const { return present_; }

  // on_change runs on the bus's thread after every Changed, and when the extension came or went.
  void listen(std::function<void()> on_change);

 private:
  explicit ShellBus(GDBusConnection* connection);
  void run();
  void notify();

  GDBusConnection* connection_;
  GMainContext* context_;
  GMainLoop* loop_;
  std::atomic<bool> present_{true};
  std::mutex listen_mu_;
  std::function<void()> on_change_;
  std::thread thread_;
};

}  // namespace lumbrex::platform::gnome
