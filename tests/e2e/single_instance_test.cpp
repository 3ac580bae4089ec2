// One Lumbrex per session: a later start shows the running one's bars and ends without a trace in
// the log or the data directory; a first start that was killed blocks nothing; without a session
// bus each start simply runs. The bars' window class is the one the desktop entry announces.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app_process.hpp"
#include "silent_server.hpp"
#include "x11_probe.hpp"

namespace lumbrex::test {
namespace {

const std::string kBanner = "[INFO] === Lumbrex v0.1.80 started ===";

long count_of(const std::vector<std::string>& lines, const std::string& text) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The class part of a window's WM_CLASS.
std::string wm_class(testing::Probe& probe, std::uint32_t window) {
  auto cookie =
      xcb_get_property(probe.conn(), 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
      xcb_get_property_reply(probe.conn(), cookie, nullptr), &free);
  if (!reply) return "";
  std::string both(static_cast<const char*>(xcb_get_property_value(reply.get())),
                   xcb_get_property_value_length(reply.get()));
  auto nul = both.find('\0');
  if (nul == std::string::npos) return "";
  return both.substr(nul + 1, both.find('\0', nul + 1) - nul - 1);
}

// The process that owns the single-instance bus name now; 0 when nobody does.
guint32 bus_name_owner_pid() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 0;
  auto ask = [&](const char* method, GVariant* args, const char* type) {
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(type),
                                       G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  };
  guint32 pid = 0;
  if (GVariant* owner =
          ask("GetNameOwner", g_variant_new("(s)", "com.quendorlabs.lumbrex"), "(s)")) {
    gchar* unique = nullptr;
    g_variant_get(owner, "(s)", &unique);
    if (GVariant* r = ask("GetConnectionUnixProcessID", g_variant_new("(s)", unique), "(u)")) {
      g_variant_get(r, "(u)", &pid);
      g_variant_unref(r);
    }
    g_free(unique);
    g_variant_unref(owner);
  }
  g_object_unref(bus);
  return pid;
}

std::string desktop_entry_key(const std::string& key) {
  std::ifstream in(LUMBREX_SOURCE_DIR "/packaging/com.quendorlabs.lumbrex.desktop");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

class SingleInstance : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure())
      for (auto* app : {first_.get(), second_.get()})
        if (app) print_run(*app);
  }
  AppProcess& fresh(std::unique_ptr<AppProcess>& slot) {
    slot.reset();
    slot = std::make_unique<AppProcess>(home_);
    return *slot;
  }
  TempHome home_;
  std::unique_ptr<AppProcess> first_, second_;
};

TEST_F(SingleInstance, ASecondStartShowsTheRunningBarsAndEndsWithoutATrace) {
  AppProcess& first = fresh(first_);
  ASSERT_TRUE(first.start());
  ASSERT_TRUE(first.wait_for_log("X11 enum: "));
  auto bar = first.wait_for_window("Lumbrex");
  ASSERT_TRUE(bar);

  testing::Probe probe;
  EXPECT_EQ(wm_class(probe, bar->id), desktop_entry_key("StartupWMClass"));
  probe.minimize(bar->id);
  ASSERT_TRUE(wait_until([&] { return probe.has_state(bar->id, "_NET_WM_STATE_HIDDEN"); }, 10s));

  AppProcess& second = fresh(second_);
  ASSERT_TRUE(second.start());
  EXPECT_EQ(second.wait_exit(), 0);
  EXPECT_NE(second.output().find("already running"), std::string::npos) << second.output();
  EXPECT_TRUE(wait_until(
      [&] { return probe.viewable(bar->id) && !probe.has_state(bar->id, "_NET_WM_STATE_HIDDEN"); },
      10s))
      << "the running bar did not come back";
  EXPECT_TRUE(first.running());
  EXPECT_EQ(count_of(first.log_lines(), kBanner), 1);
  EXPECT_EQ(count_of(first.log_lines(), "[WARN]"), 0);

  // The marker is the first run's, and goes with its clean exit.
  ASSERT_TRUE(first.send_signal(SIGTERM));
  EXPECT_EQ(first.wait_exit(), 0);
  EXPECT_FALSE(home_.read("session_active"));
}

// A restart: the old one is still on its way out (its exit report hangs on a silent service)
// when the new start asks it to show its bars. The new start must neither end on the word of a
// process that is going nor give up: it runs once the old one has let go of the name.
TEST_F(SingleInstance, AStartDuringAnExitRunsOnceTheOldOneHasGone) {
  testing::SilentServer silent;
  ASSERT_FALSE(silent.base_url().empty());
  AppProcess& first = fresh(first_);
  first.set_services(silent.base_url());
  ASSERT_TRUE(first.start());
  ASSERT_TRUE(first.wait_for_log("X11 enum: "));
  ASSERT_TRUE(first.wait_for_window("Lumbrex"));
  ASSERT_TRUE(first.send_signal(SIGTERM));
  ASSERT_TRUE(first.wait_for_log("=== Lumbrex exiting (clean) ==="));
  ASSERT_EQ(bus_name_owner_pid(), static_cast<guint32>(first.pid()));

  AppProcess& second = fresh(second_);
  ASSERT_TRUE(second.start());
  EXPECT_EQ(first.wait_exit(kExitLimit + 30s), 0);
  EXPECT_TRUE(second.wait_for_log(kBanner)) << "the new start did not run";
  EXPECT_TRUE(second.wait_for_window("Lumbrex"));
  EXPECT_TRUE(
      wait_until([&] { return bus_name_owner_pid() == static_cast<guint32>(second.pid()); }, 10s));
  EXPECT_TRUE(second.running());
  EXPECT_EQ(second.output().find("already running"), std::string::npos) << second.output();
  // The old one was done with the data directory before the new one began: no unclean-exit
  // warning, and the session marker is the new run's.
  EXPECT_EQ(count_of(second.log_lines(), "[WARN]"), 0);
  EXPECT_TRUE(home_.read("session_active"));
}

TEST_F(SingleInstance, AKilledFirstStartBlocksNothingAndNoBusMeansNoGuard) {
  AppProcess& first = fresh(first_);
  ASSERT_TRUE(first.start());
  ASSERT_TRUE(first.wait_for_log("X11 enum: "));
  ASSERT_TRUE(first.send_signal(SIGKILL));
  EXPECT_EQ(first.wait_exit(), 128 + SIGKILL);

  AppProcess& second = fresh(second_);
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(second.wait_for_log("X11 enum: "));
  EXPECT_EQ(count_of(second.log_lines(), kBanner), 1);
  ASSERT_TRUE(second.wait_for_window("Lumbrex"));

  // Without a bus to ask, a start runs beside the one that holds the name.
  AppProcess& unguarded = fresh(first_);
  unguarded.set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.home().string() + "/no-bus");
  ASSERT_TRUE(unguarded.start());
  EXPECT_TRUE(unguarded.wait_for_log("running without the single-instance guard: no session bus"));
  EXPECT_TRUE(unguarded.wait_for_log("X11 enum: "));
  EXPECT_TRUE(second.running());
}

// Any program on the session bus may take the name first. This test process is one that is not
// Lumbrex: a start must not hand over to it (and end), but run and say why it runs unguarded.
TEST_F(SingleInstance, ANameHeldByAnotherProgramDoesNotStopAStart) {
  // A connection of its own, so that the name goes with it whatever happens to the test.
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_TRUE(address) << (error ? error->message : "");
  std::unique_ptr<GDBusConnection, void (*)(GDBusConnection*)> owned(
      g_dbus_connection_new_for_address_sync(
          address,
          GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error),
      [](GDBusConnection* c) {
        if (!c) return;
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
      });
  g_free(address);
  ASSERT_TRUE(owned) << (error ? error->message : "");
  GDBusConnection* bus = owned.get();
  auto bus_call = [&](const char* method, GVariant* args) -> guint32 {
    GVariant* r = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, args,
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 code = 0;
    if (r) g_variant_get(r, "(u)", &code), g_variant_unref(r);
    return code;
  };
  // DBUS_NAME_FLAG_DO_NOT_QUEUE; 1 is the reply of a new primary owner.
  ASSERT_EQ(bus_call("RequestName", g_variant_new("(su)", "com.quendorlabs.lumbrex", 4u)), 1u);

  AppProcess& app = fresh(first_);
  ASSERT_TRUE(app.start());
  EXPECT_TRUE(app.wait_for_log("X11 enum: ")) << "the start did not run";
  auto warn = app.wait_for_log("running without the single-instance guard: ");
  ASSERT_TRUE(warn);
  EXPECT_NE(warn->find("[WARN] "), std::string::npos) << *warn;
  EXPECT_NE(warn->find("held by another program (pid " + std::to_string(getpid())),
            std::string::npos)
      << *warn;
  EXPECT_EQ(count_of(app.log_lines(), "[WARN]"), 1);
  EXPECT_TRUE(app.running());

  // Once the other program lets go, the running Lumbrex has the name: the next start hands over.
  bus_call("ReleaseName", g_variant_new("(s)", "com.quendorlabs.lumbrex"));
  AppProcess& second = fresh(second_);
  ASSERT_TRUE(second.start());
  EXPECT_EQ(second.wait_exit(), 0);
  EXPECT_NE(second.output().find("already running"), std::string::npos) << second.output();
  EXPECT_TRUE(app.running());
}

}  // namespace
}  // namespace lumbrex::test
