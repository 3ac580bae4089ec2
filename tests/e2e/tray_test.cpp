// The tray as a panel meets it: a private dbus-daemon as the session bus, a StatusNotifierWatcher
// of the test's own on it, and the real program, whose item and dbusmenu the test reads and clicks
// over D-Bus as a panel would.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_process.hpp"
#include "private_bus.hpp"
#include "screen_capture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::test {
namespace {

using testing::PrivateBus;
using testing::Probe;
using testing::TestWin;

const std::string kBarTitle = "Lumbrex";
const std::string kSettingsTitle = "Lumbrex 설정";

// The part of a panel that keeps the list of items: it takes the watcher's name and records
// every item that registers.
class TestWatcher {
 public:
  explicit TestWatcher(GDBusConnection* bus) : bus_(bus) {
    static const char* xml = R"XML(
      <node><interface name="org.kde.StatusNotifierWatcher">
        <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
        <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
        <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
        <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
        <property name="ProtocolVersion" type="i" access="read"/>
      </interface></node>)XML";
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
           GVariant* params, GDBusMethodInvocation* inv, gpointer self) {
          if (std::string(method) == "RegisterStatusNotifierItem") {
            const gchar* service = nullptr;
            g_variant_get(params, "(&s)", &service);
            static_cast<TestWatcher*>(self)->items.push_back(service);
          }
          g_dbus_method_invocation_return_value(inv, nullptr);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
           gpointer self) -> GVariant* {
          std::string p = name;
          if (p == "ProtocolVersion") return g_variant_new_int32(0);
          if (p == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
          GVariantBuilder b;
          g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
          for (const auto& s : static_cast<TestWatcher*>(self)->items)
            g_variant_builder_add(&b, "s", s.c_str());
          return g_variant_builder_end(&b);
        },
        nullptr,
        {}};
    object_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", node->interfaces[0],
                                                &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    owner_ = g_bus_own_name_on_connection(bus_, "org.kde.StatusNotifierWatcher",
                                          G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr,
                                          nullptr);
  }
  ~TestWatcher() {
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(bus_, object_);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }
  std::vector<std::string> items;

 private:
  GDBusConnection* bus_;
  guint object_ = 0, owner_ = 0;
};

// The old system tray of a panel (XEMBED): it owns the tray selection and takes note of every
// icon that asks to be docked. Enough to see whether the program's status icon stands in.
class LegacyTray {
 public:
  LegacyTray() {
    c_ = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    win_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, win_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
    opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    xembed_info_ = atom("_XEMBED_INFO");
    xcb_set_selection_owner(c_, win_, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = screen->root;
    m.type = atom("MANAGER");
    m.data.data32[0] = XCB_CURRENT_TIME;
    m.data.data32[1] = selection;
    m.data.data32[2] = win_;
    xcb_send_event(c_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c_);
  }
  ~LegacyTray() { xcb_disconnect(c_); }

  // The window of the icon that asked to be docked, once one has.
  xcb_window_t docked() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (m->type == opcode_ && m->data.data32[1] == 0) icon_ = m->data.data32[2];
      }
      std::free(e);
    }
    return icon_;
  }

  // Whether the docked icon wants to be shown (the XEMBED_MAPPED flag of _XEMBED_INFO).
  bool icon_shown() {
    if (!docked()) return false;
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, icon_, xembed_info_, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr);
    bool shown = r && r->format == 32 && xcb_get_property_value_length(r) >= 8 &&
                 (static_cast<std::uint32_t*>(xcb_get_property_value(r))[1] & 1);
    std::free(r);
    return shown;
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
  }
  xcb_connection_t* c_;
  xcb_window_t win_ = 0, icon_ = 0;
  xcb_atom_t opcode_ = 0, xembed_info_ = 0;
};

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
    GError* error = nullptr;
    conn_ = g_dbus_connection_new_for_address_sync(
        bus_.address().c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_TRUE(conn_) << (error ? error->message : "");
    g_dbus_connection_set_exit_on_close(conn_, FALSE);
    app_ = std::make_unique<AppProcess>(home_);
    app_->set_env("DBUS_SESSION_BUS_ADDRESS", bus_.address());
  }
  void TearDown() override {
    if (HasFailure()) print_run(*app_);
    app_.reset();
    watcher_.reset();
    if (conn_) g_object_unref(conn_);
  }

  void start_watcher() { watcher_ = std::make_unique<TestWatcher>(conn_); }

  // The item's bus name once it has registered with the watcher.
  std::string registered_item() {
    wait_until([&] { return watcher_ && !watcher_->items.empty(); }, 20s);
    return watcher_ && !watcher_->items.empty() ? watcher_->items.back() : "";
  }

  GVariant* call(const std::string& service, const char* path, const char* iface,
                 const char* method, GVariant* args) {
    GError* error = nullptr;
    GVariant* r =
        g_dbus_connection_call_sync(conn_, service.c_str(), path, iface, method, args, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    EXPECT_TRUE(r) << method << ": " << (error ? error->message : "");
    g_clear_error(&error);
    return r;
  }

  GVariant* item_property(const std::string& item, const char* name) {
    GVariant* r = call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!r) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(r, "(v)", &value);
    g_variant_unref(r);
    return value;
  }

  std::string item_text(const std::string& item, const char* name) {
    GVariant* v = item_property(item, name);
    std::string out =
        v && g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) ? g_variant_get_string(v, nullptr) : "";
    if (v) g_variant_unref(v);
    return out;
  }

  struct MenuItem {
    int id;
    std::string label;
  };
  // The top level of the item's dbusmenu, as a panel reads it to draw the menu.
  std::vector<MenuItem> menu_items(const std::string& item) {
    std::vector<MenuItem> out;
    GVariant* path = item_property(item, "Menu");
    if (!path) return out;
    GVariant* r =
        call(item, g_variant_get_string(path, nullptr), "com.canonical.dbusmenu", "GetLayout",
             g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    menu_path_ = g_variant_get_string(path, nullptr);
    g_variant_unref(path);
    if (!r) return out;
    guint revision = 0;
    GVariant* layout = nullptr;
    g_variant_get(r, "(u@(ia{sv}av))", &revision, &layout);
    GVariant* children = g_variant_get_child_value(layout, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      gint32 id = 0;
      GVariant* props = nullptr;
      g_variant_get_child(child, 0, "i", &id);
      props = g_variant_get_child_value(child, 1);
      const gchar* label = "";
      g_variant_lookup(props, "label", "&s", &label);
      out.push_back({id, label});
      g_variant_unref(props);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(layout);
    g_variant_unref(r);
    return out;
  }

  // Chooses the menu entry with this text, as a panel does when it is clicked.
  void choose(const std::string& item, const std::string& label) {
    for (const auto& m : menu_items(item))
      if (m.label == label) {
        GVariant* r = call(item, menu_path_.c_str(), "com.canonical.dbusmenu", "Event",
                           g_variant_new("(isvu)", m.id, "clicked", g_variant_new_int32(0), 0u));
        if (r) g_variant_unref(r);
        return;
      }
    ADD_FAILURE() << "no menu entry " << label;
  }

  void activate(const std::string& item) {
    GVariant* r = call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                       g_variant_new("(ii)", 0, 0));
    if (r) g_variant_unref(r);
  }

  // Starts the program and waits until its main bar listens for the tray's events. The page
  // starts listening just before its first poll, and a log line of the page reaches the program
  // after those requests, so a tab on the strip says the listener is in place.
  void start_until_listening() {
    registered(R"([{"id":"u1","name":"Other","match":"testwin","enabled":true}])");
    app_->set_eval_script(R"JS(
      while (!document.querySelector('#tabs .tab')) await new Promise((r) => setTimeout(r, 50));
      report('listening', true);
    )JS");
    ASSERT_TRUE(app_->start());
    ASSERT_TRUE(app_->wait_for_report("listening", 60s));
  }

  void registered(const std::string& json_text) { home_.write("registered.json", json_text); }

  std::vector<XWindow> bars() {
    std::vector<XWindow> out;
    for (const auto& w : app_->windows())
      if (w.title == kBarTitle) out.push_back(w);
    return out;
  }

  PrivateBus bus_;
  GDBusConnection* conn_ = nullptr;
  std::unique_ptr<TestWatcher> watcher_;
  TempHome home_;
  std::unique_ptr<AppProcess> app_;
  std::string menu_path_;
  Probe probe_;
};

TEST_F(TrayTest, ItemShowsLumbrexWithItsIconAndMenuWhoseEntriesWork) {
  LegacyTray legacy;
  TestWin other({"--title", "someone else's"});
  ASSERT_TRUE(other.ok());
  start_watcher();
  start_until_listening();
  const std::string item = registered_item();
  ASSERT_FALSE(item.empty()) << "the item never registered";

  EXPECT_EQ(item_text(item, "Id"), "lumbrex-tray");
  EXPECT_EQ(item_text(item, "Title"), "Lumbrex");
  GVariant* tip = item_property(item, "ToolTip");
  ASSERT_TRUE(tip);
  const gchar* tip_title = "";
  g_variant_get_child(tip, 2, "&s", &tip_title);
  EXPECT_STREQ(tip_title, "Lumbrex");
  g_variant_unref(tip);
  // The icon goes as pixels, so that it shows without an installed theme: each one whole.
  GVariant* pixmaps = item_property(item, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  ASSERT_GT(g_variant_n_children(pixmaps), 0u);
  for (gsize i = 0; i < g_variant_n_children(pixmaps); ++i) {
    gint32 w = 0, h = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmaps, i, "(ii@ay)", &w, &h, &bytes);
    EXPECT_EQ(g_variant_n_children(bytes), gsize(w) * h * 4) << w << "x" << h;
    g_variant_unref(bytes);
  }
  g_variant_unref(pixmaps);

  // Beside a watcher the old tray gets nothing, not even for a moment at the start.
  EXPECT_EQ(legacy.docked(), 0u);

  std::vector<std::string> labels;
  for (const auto& m : menu_items(item)) labels.push_back(m.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"설정 열기", "새 Lumbrex 창", "종료"}));

  choose(item, "설정 열기");
  EXPECT_TRUE(app_->wait_for_window(kSettingsTitle)) << "the settings window did not show";

  // Only the main bar listens, so each choice opens exactly one bar, however many are open.
  auto ready_bars = [&] {
    std::size_t n = 0;
    for (const auto& line : app_->log_lines()) n += line.find("] bar ready") != std::string::npos;
    return n;
  };
  choose(item, "새 Lumbrex 창");
  ASSERT_TRUE(wait_until([&] { return ready_bars() == 2; }, 20s));
  choose(item, "새 Lumbrex 창");
  ASSERT_TRUE(wait_until([&] { return ready_bars() >= 3 && bars().size() >= 3; }, 20s));
  EXPECT_EQ(ready_bars(), 3u);
  EXPECT_EQ(bars().size(), 3u);

  choose(item, "종료");
  EXPECT_EQ(app_->wait_exit(), 0);
  EXPECT_TRUE(app_->wait_for_log("=== Lumbrex exiting (clean) ===", 1s));
}

TEST_F(TrayTest, ActivateShowsAndRestoresEveryBarAndTouchesNoOtherWindow) {
  TestWin other({"--title", "someone else's"});
  ASSERT_TRUE(other.ok());
  start_watcher();
  start_until_listening();
  const std::string item = registered_item();
  ASSERT_FALSE(item.empty());
  choose(item, "새 Lumbrex 창");
  ASSERT_TRUE(wait_until([&] { return bars().size() == 2; }, 20s));

  auto two = bars();
  for (const auto& b : two) probe_.minimize(b.id);
  probe_.minimize(other.id());
  ASSERT_TRUE(wait_until(
      [&] {
        for (const auto& b : two)
          if (!probe_.has_state(b.id, "_NET_WM_STATE_HIDDEN")) return false;
        return probe_.has_state(other.id(), "_NET_WM_STATE_HIDDEN");
      },
      10s));

  activate(item);
  EXPECT_TRUE(wait_until(
      [&] {
        for (const auto& b : two)
          if (probe_.has_state(b.id, "_NET_WM_STATE_HIDDEN") || !probe_.viewable(b.id))
            return false;
        return true;
      },
      10s))
      << "a bar stayed minimised";
  EXPECT_TRUE(probe_.has_state(other.id(), "_NET_WM_STATE_HIDDEN"));
  for (const auto& w : app_->windows()) EXPECT_NE(w.title, kSettingsTitle);
}

TEST_F(TrayTest, AWatcherThatStartsLaterOrRestartsGetsTheItem) {
  ASSERT_TRUE(app_->start());
  ASSERT_TRUE(app_->wait_for_log("[main] bar ready"));
  start_watcher();
  const std::string first = registered_item();
  ASSERT_FALSE(first.empty()) << "a watcher that came later never got the item";

  // A panel restart: the watcher goes and comes back.
  watcher_.reset();
  start_watcher();
  const std::string again = registered_item();
  EXPECT_EQ(again, first);
  EXPECT_EQ(item_text(again, "Id"), "lumbrex-tray");
}

TEST_F(TrayTest, WithoutASessionBusOrAfterItGoesTheBarsKeepWorking) {
  LegacyTray tray;
  start_watcher();
  ASSERT_TRUE(app_->start());
  ASSERT_FALSE(registered_item().empty());
  ASSERT_TRUE(app_->wait_for_log("[main] bar ready"));
  bus_.stop();
  EXPECT_TRUE(wait_until([&] { return tray.icon_shown(); }, 10s))
      << "no status icon after the bus went";
  TestWin later({"--title", "after the bus"});
  ASSERT_TRUE(later.ok());
  // The bar still answers its page and the loop still runs: a clean exit on request.
  ASSERT_TRUE(app_->running());
  ASSERT_TRUE(app_->send_signal(SIGTERM));
  EXPECT_EQ(app_->wait_exit(), 0);

  // No bus at all from the start.
  AppProcess without(home_);
  without.set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home_.home() / "no-bus").string());
  // The accessibility bridge needs the bus too; without one it keeps a few bytes it never frees,
  // which the sanitizer run would count against this program.
  without.set_env("NO_AT_BRIDGE", "1");
  ASSERT_TRUE(without.start());
  EXPECT_TRUE(without.wait_for_log("[main] bar ready"));
  EXPECT_TRUE(without.wait_for_window(kBarTitle));
  EXPECT_TRUE(wait_until([&] { return tray.icon_shown(); }, 10s));
  ASSERT_TRUE(without.send_signal(SIGTERM));
  EXPECT_EQ(without.wait_exit(), 0);
}

TEST_F(TrayTest, TheStatusIconStandsInWhileNoWatcherIsOnTheBus) {
  LegacyTray tray;
  ASSERT_TRUE(app_->start());
  EXPECT_TRUE(wait_until([&] { return tray.icon_shown(); }, 20s))
      << "no status icon without a watcher";

  start_watcher();
  ASSERT_FALSE(registered_item().empty());
  EXPECT_TRUE(wait_until([&] { return !tray.icon_shown(); }, 10s))
      << "the status icon stayed beside the item";

  watcher_.reset();
  EXPECT_TRUE(wait_until([&] { return tray.icon_shown(); }, 10s))
      << "the status icon did not come back when the watcher went";
}

// "종료" while every service hangs in its name look-up: the exit report holds the quit up for its
// limit and no longer, and what is still under way is left behind without harm.
TEST_F(TrayTest, QuitEndsInTimeWhileTheServicesHang) {
  app_->set_services("https://services.stuck.test");
  start_watcher();
  ASSERT_TRUE(app_->start());
  ASSERT_TRUE(app_->wait_for_log("[main] bar ready", 60s));
  const std::string item = registered_item();
  ASSERT_FALSE(item.empty());
  const auto asked = Clock::now();
  choose(item, "종료");
  auto status = app_->wait_exit(kExitLimit + 30s);
  const auto took = Clock::now() - asked;
  EXPECT_EQ(status, 0);
  EXPECT_LT(took, kExitLimit) << std::chrono::duration<double>(took).count() << " s";
  for (const auto& line : app_->log_lines())
    EXPECT_EQ(line.find("[PANIC]"), std::string::npos) << line;
}

// Another connection may hold the item's name before the program asks for it. The program's pid
// is part of the name, so the start waits behind a pipe until the test has taken the name: the
// process is the same before and after its exec.
TEST_F(TrayTest, AnItemWhoseNameIsTakenFirstLeavesTheStatusIconInItsPlace) {
  LegacyTray tray;
  start_watcher();
  const fs::path gate = home_.home() / "gate";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  const fs::path wrapper = home_.home() / "gated-run";
  const char* real = std::getenv("LUMBREX_BIN");
  std::ofstream(wrapper) << "#!/bin/sh\nread go < \"" << gate.string() << "\"\nexec \""
                         << (real ? real : LUMBREX_PATH) << "\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  std::optional<std::string> saved = real ? std::optional<std::string>(real) : std::nullopt;
  ::setenv("LUMBREX_BIN", wrapper.c_str(), 1);
  const bool started = app_->start();
  if (saved)
    ::setenv("LUMBREX_BIN", saved->c_str(), 1);
  else
    ::unsetenv("LUMBREX_BIN");
  ASSERT_TRUE(started);

  const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(app_->pid()) + "-1";
  GVariant* r = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "RequestName", g_variant_new("(su)", name.c_str(), 4u));
  ASSERT_TRUE(r);
  guint32 code = 0;
  g_variant_get(r, "(u)", &code);
  g_variant_unref(r);
  ASSERT_EQ(code, 1u) << "the test did not get the name first";
  std::ofstream(gate) << "go" << std::endl;

  ASSERT_TRUE(app_->wait_for_log("[main] bar ready"));
  EXPECT_TRUE(wait_until([&] { return tray.icon_shown(); }, 20s))
      << "no status icon while the item could not be registered";
  EXPECT_TRUE(watcher_->items.empty());
}

// Some panels ask the item to open its menu instead of reading the exported one.
TEST_F(TrayTest, ContextMenuPopsTheSameMenuUpWhereThePanelAsks) {
  TestWin other({"--title", "someone else's"});
  ASSERT_TRUE(other.ok());
  start_watcher();
  start_until_listening();
  const std::string item = registered_item();
  ASSERT_FALSE(item.empty());
  const int x = 300, y = 200;
  GVariant* r = call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu",
                     g_variant_new("(ii)", x, y));
  if (r) g_variant_unref(r);
  std::optional<platform::Rect> menu;
  ASSERT_TRUE(wait_until([&] { return (menu = popup_at(x + 4, y + 4)).has_value(); }, 10s))
      << "no menu where the panel asked";
  // Its first entry is "설정 열기", as in the exported menu.
  ASSERT_TRUE(testing::run_xdotool("mousemove " + std::to_string(menu->x + 20) + " " +
                                   std::to_string(menu->y + menu->h / 6) + " click 1"));
  EXPECT_TRUE(app_->wait_for_window(kSettingsTitle)) << "the settings window did not show";
}

TEST_F(TrayTest, TheMenuSpeaksTheSessionsLanguage) {
  TestWin other({"--title", "someone else's"});
  ASSERT_TRUE(other.ok());
  start_watcher();
  app_->set_env("LANG", "en_US.UTF-8");
  start_until_listening();
  const std::string item = registered_item();
  ASSERT_FALSE(item.empty()) << "the item never registered";
  std::vector<std::string> labels;
  for (const auto& m : menu_items(item)) labels.push_back(m.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Open Settings", "New Lumbrex Window", "Quit"}));
  choose(item, "Open Settings");
  EXPECT_TRUE(app_->wait_for_window("Lumbrex Settings")) << "the settings window did not show";
  choose(item, "Quit");
  EXPECT_EQ(app_->wait_exit(), 0);
}

}  // namespace
}  // namespace lumbrex::test
