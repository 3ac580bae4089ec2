// The gnome backend inside a headless GNOME Shell (scripts/with-gnome-shell): a native Wayland
// GTK window and an XWayland xterm are listed with their owners, placed below a bar's rectangle,
// follow it, go back, are minimised and brought back, and closed, every rectangle read back from
// the shell. Only Lumbrex is served: another caller is denied and hears nothing, and another
// holder of the extension's name is never spoken to. Under `with-gnome-shell --no-extension` the
// shell runs without our extension: it is installed and enabled for the next login, and the
// user is told so.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "compositor_desktop.hpp"
#include "platform/desktop.hpp"
#include "platform/desktop_choice.hpp"
#include "platform/diagnosis.hpp"
#include "platform/gnome/bus.hpp"
#include "platform/gnome/desktop.hpp"
#include "platform/gnome/enable.hpp"
#include "platform/gnome/reply.hpp"
#include "platform/screens.hpp"
#include "private_bus.hpp"
#include "runtime/main_thread.hpp"
#include "scoped_env.hpp"
#include "spawned.hpp"
#include "wait.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::platform {
namespace {

constexpr Rect kBar{100, 60, 900, 36};
constexpr Rect kFollowed{200, 150, 800, 36};

#define ASSERT_OK(status)                             \
  do {                                                \
    const Status s_ = (status);                       \
    ASSERT_TRUE(s_) << #status << ": " << s_.error(); \
  } while (0)

// How scripts/with-gnome-shell left our extension: enabled, installed (off) or absent.
std::string extension_mode() {
  const char* mode = std::getenv("LUMBREX_TEST_GNOME_EXTENSION");
  return mode ? mode : "";
}

class GnomeDesktop : public CompositorDesktop {
 protected:
  void SetUp() override { require("gnome-shell", "scripts/with-gnome-shell"); }
};

struct ConnectionUnref {
  void operator()(GDBusConnection* c) const { g_object_unref(c); }
};
using Connection = std::unique_ptr<GDBusConnection, ConnectionUnref>;

// A program of the session that is not Lumbrex: its own connection, no ticket.
Connection stranger() {
  auto c = gnome::session_connection();
  return Connection(c ? *c : nullptr);
}

// A call on the shell's connection, answered or not; the error's D-Bus name when not.
std::string shell_error(GDBusConnection* c, const char* iface, const char* method, GVariant* args) {
  GError* error = nullptr;
  GVariant* v = g_dbus_connection_call_sync(c, gnome::name_owner(c, gnome::kGnomeShellName).c_str(),
                                            gnome::kShellPath, iface, method, args, nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (v) {
    g_variant_unref(v);
    return "";
  }
  gchar* name = g_dbus_error_get_remote_error(error);
  std::string out = name ? name : error->message;
  g_free(name);
  g_error_free(error);
  return out;
}

bool set_extension(GDBusConnection* c, bool on) {
  GVariant* v = g_dbus_connection_call_sync(
      c, gnome::kGnomeShellName, "/org/gnome/Shell", "org.gnome.Shell.Extensions",
      on ? "EnableExtension" : "DisableExtension", g_variant_new("(s)", gnome::kUuid),
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (v) g_variant_unref(v);
  return v != nullptr;
}

// Another program holding the extension's name, with an object that answers as ours would.
class Squatter {
 public:
  explicit Squatter(GDBusConnection* c) : c_(c) {
    static const char* xml =
        "<node><interface name='io.github.lumbrex.Shell'><method name='GetWindows'>"
        "<arg type='aa{sv}' direction='out'/></method><method name='GetWindow'>"
        "<arg type='t' direction='in'/><arg type='a{sv}' direction='out'/></method>"
        "</interface></node>";
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* inv, gpointer self) {
          ++static_cast<Squatter*>(self)->calls;
          g_dbus_method_invocation_return_dbus_error(inv, "io.github.lumbrex.Shell.Error.Fake",
                                                     "a fake answer");
        },
        nullptr,
        nullptr,
        {}};
    object_ = g_dbus_connection_register_object(c_, gnome::kShellPath, node->interfaces[0], &vtable,
                                                this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* r = g_dbus_connection_call_sync(
        c_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", gnome::kShellBusName, 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (r) {
      guint32 code = 0;
      g_variant_get(r, "(u)", &code);
      owns = code == 1;
      g_variant_unref(r);
    }
  }
  ~Squatter() { g_dbus_connection_unregister_object(c_, object_); }
  void release() {
    GVariant* r = g_dbus_connection_call_sync(c_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "ReleaseName",
                                              g_variant_new("(s)", gnome::kShellBusName), nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (r) g_variant_unref(r);
  }
  bool owns = false;
  std::atomic<int> calls{0};

 private:
  GDBusConnection* c_;
  guint object_ = 0;
};

TEST_F(GnomeDesktop, NativeAndXWaylandWindowsAttachFollowGoBackMinimiseAndClose) {
  if (extension_mode() != "enabled") GTEST_SKIP() << "the extension is not enabled";
  ASSERT_EQ(desktop().name(), "gnome-shell");
  // Quotes, markup, a shell expansion and a line break reach the list as they are.
  const std::string hostile = "na'ti\"ve <b>&amp; $(rm -rf ~) `x` \\n 탭\nline two";
  Spawned native({"env", "GDK_BACKEND=wayland", GTKWIN_PATH, hostile, "500", "300"});
  Spawned xterm({"env", "GDK_BACKEND=x11", "xterm", "-T", "legacy", "-e", "sleep", "600"});
  ASSERT_TRUE(native.ok() && xterm.ok());
  std::optional<WinInfo> wl, x;
  ASSERT_TRUE(wait_until([&] { return (wl = listed("gtkwin")) && (x = listed("xterm")); }, 30s))
      << "both windows with their owners";
  EXPECT_EQ(wl->title, hostile);
  EXPECT_NE(wl->path.find("gtkwin"), std::string::npos);
  EXPECT_GT(wl->pid, 0u);
  EXPECT_NE(x->pid, wl->pid);
  EXPECT_NE(desktop().describe(wl->hwnd).find("pid=" + std::to_string(wl->pid)), std::string::npos);

  const auto wl_own = desktop().frame(wl->hwnd);
  const auto x_own = desktop().frame(x->hwnd);
  ASSERT_TRUE(wl_own && x_own);

  // Attach: the terminal keeps its size, left-aligned flush below the bar; the native window
  // fills the bar's width and the height down to the work area's bottom.
  ASSERT_OK(desktop().place_below(x->hwnd, kBar, true, "keep", "left"));
  frame_is(
      x->hwnd,
      [&](const Rect& r) { return at_corner_below(r, kBar) && std::abs(r.w - x_own->w) < kStep; },
      "keep");
  ASSERT_OK(desktop().place_below(wl->hwnd, kBar, true, "fill", "left"));
  const auto screen = screens_main().front();
  const int bottom = static_cast<int>(screen.work_y + screen.work_h);
  frame_is(
      wl->hwnd,
      [&](const Rect& r) {
        return at_corner_below(r, kBar) && std::abs(r.w - kBar.w) < kStep && r.y + r.h <= bottom &&
               r.y + r.h > bottom - kStep;
      },
      "fill");
  // Where the fill came to is logged as on every desktop.
  EXPECT_TRUE(std::regex_search(
      whole_log(), std::regex(R"(\[INFO\] place fill target_bottom=)" + std::to_string(bottom) +
                              R"( actual=\(x-?\d+ y-?\d+ w\d+ h\d+\) bottom=\d+\n)")))
      << whole_log();

  // Follow: the bar moved low, both go with it, though their bottoms now pass the screen's
  // (Mutter keeps a window fully on screen unless told the move is the user's).
  const Rect moved{300, 500, 700, 36};
  ASSERT_OK(desktop().place_below(wl->hwnd, moved, false, "keep", "center"));
  ASSERT_OK(desktop().place_below(x->hwnd, moved, false, "keep", "right"));
  frame_is(
      wl->hwnd, [&](const Rect& r) { return r.y == 534 && r.x == 300 + (700 - r.w) / 2; },
      "follow centred");
  frame_is(
      x->hwnd, [&](const Rect& r) { return r.y == 534 && r.x + r.w == 1000; }, "follow right");

  // Put back: where it was before the first placement.
  ASSERT_OK(desktop().put_back(wl->hwnd, *wl_own));
  frame_is(
      wl->hwnd, [&](const Rect& r) { return r.x == wl_own->x && r.y == wl_own->y; }, "put back");

  // The strip: a window that fills the work area from its top goes below it.
  const auto screen_now = screens_main().front();
  const Rect whole{static_cast<int>(screen_now.work_x), static_cast<int>(screen_now.work_y),
                   static_cast<int>(screen_now.work_w), static_cast<int>(screen_now.work_h) - 60};
  ASSERT_OK(desktop().put_back(wl->hwnd, whole));
  desktop().keep_strips({Strip{screen_now, 36}});
  frame_is(
      wl->hwnd, [&](const Rect& r) { return r.y == whole.y + 36; }, "below the strip");
  EXPECT_TRUE(logged_push(wl->hwnd)) << whole_log();
  ASSERT_OK(desktop().put_back(wl->hwnd, *wl_own));

  // Minimise: off the list, with the reason; attached again, it comes back.
  desktop().minimize(wl->hwnd);
  ASSERT_TRUE(wait_until([&] { return !listed("gtkwin"); }, 20s)) << "still listed";
  bool said = false;
  for (const auto& d : desktop().diagnose())
    said = said || (d.hwnd == wl->hwnd && d.reason == Exclusion::minimised);
  EXPECT_TRUE(said) << "the diagnosis names the minimised window";
  // Following moves a minimised window, which stays minimised.
  ASSERT_OK(desktop().place_below(wl->hwnd, kFollowed, false, "keep", "left"));
  frame_is(
      wl->hwnd, [&](const Rect& r) { return at_corner_below(r, kFollowed); }, "followed hidden");
  EXPECT_FALSE(listed("gtkwin"));
  ASSERT_OK(desktop().place_below(wl->hwnd, kBar, true, "keep", "left"));
  ASSERT_TRUE(wait_until([&] { return listed("gtkwin").has_value(); }, 20s)) << "not back";
  frame_is(
      wl->hwnd, [&](const Rect& r) { return at_corner_below(r, kBar); }, "back below the bar");

  // Close: both programs are asked, and their windows go; a closed one is an error in words.
  ASSERT_OK(desktop().request_close(x->hwnd));
  ASSERT_OK(desktop().request_close(wl->hwnd));
  EXPECT_TRUE(
      wait_until([&] { return !desktop().frame(x->hwnd) && !desktop().frame(wl->hwnd); }, 20s));
  const Status again = desktop().request_close(wl->hwnd);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "대상 창을 찾을 수 없습니다");
  const Status place = desktop().place_below(wl->hwnd, kBar, true, "keep", "left");
  ASSERT_FALSE(place);
  EXPECT_EQ(place.error(), "대상 창이 이미 닫혔습니다");
}

TEST_F(GnomeDesktop, AWindowThatCannotBeAskedToCloseIsRefusedNotKilled) {
  if (extension_mode() != "enabled") GTEST_SKIP() << "the extension is not enabled";
  close_is_a_request();
}

// A window kept above the others (a clock, a player) or below them is no tab. The user sets
// it once the window shows (Mutter may pass over a state a window asks for as it maps).
TEST_F(GnomeDesktop, WindowsKeptAboveOrBelowAreNotListed) {
  if (extension_mode() != "enabled") GTEST_SKIP() << "the extension is not enabled";
  lumbrex::testing::TestWin above({"--title", "above"}), below({"--title", "below"}),
      plain({"--title", "plain"});
  ASSERT_TRUE(above.ok() && below.ok() && plain.ok());
  ASSERT_TRUE(
      wait_until([&] { return listed("testwin", "above") && listed("testwin", "below"); }, 30s));
  lumbrex::testing::Probe probe;
  probe.add_state(above.id(), "_NET_WM_STATE_ABOVE");
  probe.add_state(below.id(), "_NET_WM_STATE_BELOW");
  auto reason = [](const std::string& title) -> std::optional<Exclusion> {
    for (const auto& d : desktop().diagnose())
      if (d.title == title) return d.reason;
    return Exclusion::gone;
  };
  const auto kept = Exclusion::kept_above_or_below;
  EXPECT_TRUE(wait_until(
      [&] {
        return !listed("testwin", "above") && !listed("testwin", "below") &&
               reason("above") == kept && reason("below") == kept;
      },
      20s));
  EXPECT_TRUE(listed("testwin", "plain"));
}

// As on X11, minimising the others says nothing, though one of them went meanwhile.
TEST_F(GnomeDesktop, MinimisingTheOthersLogsNothing) {
  if (extension_mode() != "enabled") GTEST_SKIP() << "the extension is not enabled";
  Spawned xterm({"env", "GDK_BACKEND=x11", "xterm", "-T", "other", "-e", "sleep", "600"});
  std::optional<WinInfo> x;
  ASSERT_TRUE(wait_until([&] { return (x = listed("xterm", "other")).has_value(); }, 30s));
  const std::size_t mark = whole_log().size();
  desktop().minimize_all({*gnome::hwnd_of(0xfffffff0u), x->hwnd});
  ASSERT_TRUE(wait_until([&] { return !listed("xterm", "other"); }, 20s)) << "not minimised";
  EXPECT_EQ(whole_log().substr(mark), "");
}

TEST_F(GnomeDesktop, TheBusHearsTheShellsChangesAndEndsItsThreadWhenDropped) {
  if (extension_mode() != "enabled") GTEST_SKIP() << "the extension is not enabled";
  // Dropped at once, before or after its loop began: the thread ends either way.
  for (int i = 0; i < 20; ++i) {
    auto c = gnome::session_connection();
    ASSERT_TRUE(c);
    ASSERT_TRUE(gnome::ShellBus::connect(*c));
  }
  auto c = gnome::session_connection();
  ASSERT_TRUE(c);
  auto bus = gnome::ShellBus::connect(*c);
  ASSERT_TRUE(bus);
  std::atomic<int> heard{0};
  (*bus)->listen([&] { ++heard; });
  Spawned xterm({"env", "GDK_BACKEND=x11", "xterm", "-T", "heard", "-e", "sleep", "600"});
  EXPECT_TRUE(wait_until([&] { return heard > 0; }, 20s)) << "no Changed for a new window";
}

// A stand-in caller was once handed every title and carried out move, activate and close.
TEST_F(GnomeDesktop, OnlyLumbrexIsAnsweredAndOnlyLumbrexHearsChanges) {
  if (extension_mode() != "enabled") GTEST_SKIP() << "the extension is not enabled";
  ASSERT_EQ(desktop().name(), "gnome-shell");
  Spawned xterm({"env", "GDK_BACKEND=x11", "xterm", "-T", "Inbox (3)", "-e", "sleep", "600"});
  std::optional<WinInfo> x;
  ASSERT_TRUE(wait_until([&] { return (x = listed("xterm")).has_value(); }, 30s));
  const auto before = desktop().frame(x->hwnd);
  ASSERT_TRUE(before);

  Connection other = stranger();
  ASSERT_TRUE(other);
  // Changed as the stranger would hear it, on a context of the test's.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  std::atomic<int> overheard{0};
  const guint sub = g_dbus_connection_signal_subscribe(
      other.get(), nullptr, gnome::kShellInterface, "Changed", nullptr, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer n) { ++*static_cast<std::atomic<int>*>(n); },
      &overheard, nullptr);
  g_main_context_pop_thread_default(context);

  const guint64 id = *gnome::shell_id_of(x->hwnd);
  const std::string denied = "org.freedesktop.DBus.Error.AccessDenied";
  EXPECT_EQ(shell_error(other.get(), gnome::kShellInterface, "GetWindows", nullptr), denied);
  EXPECT_EQ(shell_error(other.get(), gnome::kShellInterface, "GetWindow", g_variant_new("(t)", id)),
            denied);
  EXPECT_EQ(shell_error(other.get(), gnome::kShellInterface, "MoveResize",
                        g_variant_new("(tiiii)", id, 700, 400, 2000000000, 2000000000)),
            denied);
  EXPECT_EQ(shell_error(other.get(), gnome::kShellInterface, "Close", g_variant_new("(t)", id)),
            denied);

  // Lumbrex moves the window: the shell tells it, and only it.
  std::atomic<int> heard{0};
  auto c = gnome::session_connection();
  ASSERT_TRUE(c);
  auto ours = gnome::ShellBus::connect(*c);
  ASSERT_TRUE(ours) << ours.error();
  (*ours)->listen([&] { ++heard; });
  ASSERT_OK(desktop().place_below(x->hwnd, kBar, false, "keep", "left"));
  ASSERT_TRUE(wait_until([&] { return heard > 0; }, 20s)) << "Lumbrex heard no Changed";
  // The shell sent Changed before it answers this; had it reached the stranger, it is queued on
  // the stranger's context by now.
  EXPECT_EQ(shell_error(other.get(), "org.freedesktop.DBus.Peer", "Ping", nullptr), "");
  while (g_main_context_iteration(context, FALSE)) {
  }
  EXPECT_EQ(overheard, 0);
  g_dbus_connection_signal_unsubscribe(other.get(), sub);
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_unref(context);
  EXPECT_TRUE(desktop().frame(x->hwnd)) << "the stranger's Close was carried out";
}

// While the shell has extensions off (the lock screen), another program may take the
// extension's name; Lumbrex never speaks to it, says it cannot list rather than that there are
// no windows, and comes back when the shell serves the extension again.
TEST_F(GnomeDesktop, AnotherHolderOfTheNameIsNeverSpokenToAndTheListIsUnknownMeanwhile) {
  if (extension_mode() != "enabled") GTEST_SKIP() << "the extension is not enabled";
  ASSERT_EQ(desktop().name(), "gnome-shell");
  Spawned xterm({"env", "GDK_BACKEND=x11", "xterm", "-T", "kept", "-e", "sleep", "600"});
  std::optional<WinInfo> x;
  ASSERT_TRUE(wait_until([&] { return (x = listed("xterm")).has_value(); }, 30s));
  // A close meanwhile finds no window, in words: the bus's error is no text for the pages.
  auto close_finds_none = [&] {
    const Status closed = desktop().request_close(x->hwnd);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), "대상 창을 찾을 수 없습니다");
  };

  Connection other = stranger();
  ASSERT_TRUE(other);
  ASSERT_TRUE(set_extension(other.get(), false));
  ASSERT_TRUE(wait_until([&] { return !desktop().controllable(); }, 20s));
  EXPECT_FALSE(desktop().checked_windows().ok()) << "a list the shell did not give is no list";
  close_finds_none();

  Squatter squatter(other.get());
  ASSERT_TRUE(squatter.owns);
  EXPECT_FALSE(desktop().checked_windows().ok());
  EXPECT_FALSE(desktop().frame(gnome::kShellIdBase + 1));
  EXPECT_FALSE(desktop().controllable());
  close_finds_none();
  EXPECT_EQ(squatter.calls, 0);

  // The extension comes back behind the squatter in the name's queue, and takes it when it goes.
  ASSERT_TRUE(set_extension(other.get(), true));
  squatter.release();
  ASSERT_TRUE(wait_until([&] { return desktop().controllable(); }, 20s));
  EXPECT_TRUE(wait_until(
      [&] {
        auto back = desktop().checked_windows();
        return back.ok() && !back->empty();
      },
      20s));
  EXPECT_EQ(squatter.calls, 0);
}

// A shell of the test's own on a private bus, where the real one cannot show the fault: it owns
// both names, lists two windows whose ids it chose, sends Changed when told to those that called
// it (as the extension does), and can hold its answers to GetWindows and GetWindow back.
class FakeShell {
 public:
  // An XWayland window with X id kCollide, and a native one whose own id is that number too.
  static constexpr guint64 kXwayland = 100, kCollide = 555;
  static constexpr Rect kXFrame{10, 20, 300, 200}, kNativeFrame{400, 300, 500, 400};

  // Its calls are served on a thread and main context of its own.
  explicit FakeShell(const std::string& address)
      : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    std::promise<void> up;
    thread_ = std::thread([&] {
      g_main_context_push_thread_default(context_);
      start(address);
      up.set_value();
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
    up.get_future().wait();
  }
  ~FakeShell() {
    hold(false);
    g_main_context_invoke(
        context_,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
    if (c_) g_object_unref(c_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  void start(const std::string& address) {
    c_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!c_) return;
    static const char* xml =
        "<node><interface name='io.github.lumbrex.Shell'>"
        "<method name='GetWindows'><arg type='aa{sv}' direction='out'/></method>"
        "<method name='GetWindow'><arg type='t' direction='in'/>"
        "<arg type='a{sv}' direction='out'/></method>"
        "<method name='WorkAreas'><arg type='aa{sv}' direction='out'/></method>"
        "<method name='MoveResize'><arg type='t' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='i' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='i' direction='in'/></method>"
        "<property name='Version' type='u' access='read'/><signal name='Changed'/>"
        "</interface></node>";
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
           GVariant* args, GDBusMethodInvocation* inv,
           gpointer self) { static_cast<FakeShell*>(self)->serve(method, args, inv); },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
           gpointer) -> GVariant* { return g_variant_new_uint32(gnome::kInterfaceVersion); },
        nullptr,
        {}};
    g_dbus_connection_register_object(c_, gnome::kShellPath, node->interfaces[0], &vtable, this,
                                      nullptr, nullptr);
    g_dbus_node_info_unref(node);
    for (const char* name : {gnome::kGnomeShellName, gnome::kShellBusName}) own(name, true);
  }

  void own(const char* name, bool take) {
    GVariant* r = g_dbus_connection_call_sync(
        c_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        take ? "RequestName" : "ReleaseName",
        take ? g_variant_new("(su)", name, 4u) : g_variant_new("(s)", name), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (r) g_variant_unref(r);
  }
  void changed() {
    std::set<std::string> to;
    {
      std::lock_guard lock(mu_);
      to = callers_;
    }
    for (const std::string& name : to)
      g_dbus_connection_emit_signal(c_, name.c_str(), gnome::kShellPath, gnome::kShellInterface,
                                    "Changed", nullptr, nullptr);
  }
  // GetWindows and GetWindow are answered only once let go; the ones waiting then are answered
  // at once.
  void hold(bool on) {
    GDBusMethodInvocation* waiting = nullptr;
    std::vector<std::pair<GDBusMethodInvocation*, guint64>> one;
    {
      std::lock_guard lock(mu_);
      holding_ = on;
      if (!on) {
        std::swap(waiting, held_);
        std::swap(one, held_one_);
      }
    }
    if (waiting) g_dbus_method_invocation_return_value(waiting, list());
    for (const auto& [inv, id] : one) answer_one(inv, id);
  }
  bool waiting() {
    std::lock_guard lock(mu_);
    return held_ != nullptr;
  }
  bool ok() const { return c_ != nullptr; }
  std::atomic<int> lists{0}, areas{0};
  std::atomic<bool> moved{false};

 private:
  static GVariant* window(guint64 id, const Rect& r, guint32 xid) {
    GVariantDict d;
    g_variant_dict_init(&d, nullptr);
    g_variant_dict_insert(&d, "id", "t", id);
    g_variant_dict_insert(&d, "title", "s", xid ? "xwayland" : "native");
    g_variant_dict_insert(&d, "pid", "i", 1);
    g_variant_dict_insert(&d, "x", "i", r.x);
    g_variant_dict_insert(&d, "y", "i", r.y);
    g_variant_dict_insert(&d, "width", "i", r.w);
    g_variant_dict_insert(&d, "height", "i", r.h);
    g_variant_dict_insert(&d, "on_active_workspace", "b", TRUE);
    g_variant_dict_insert(&d, "window_type", "s", "normal");
    g_variant_dict_insert(&d, "xwayland", "b", xid != 0);
    g_variant_dict_insert(&d, "xid", "u", xid);
    return g_variant_dict_end(&d);
  }
  static GVariant* list() {
    GVariant* both[] = {window(kXwayland, kXFrame, kCollide), window(kCollide, kNativeFrame, 0)};
    return g_variant_new("(@aa{sv})", g_variant_new_array(G_VARIANT_TYPE_VARDICT, both, 2));
  }
  void serve(const char* method, GVariant* args, GDBusMethodInvocation* inv) {
    {
      std::lock_guard lock(mu_);
      callers_.insert(g_dbus_method_invocation_get_sender(inv));
    }
    if (g_strcmp0(method, "GetWindows") == 0) {
      ++lists;
      std::lock_guard lock(mu_);
      if (holding_ && !held_) {
        held_ = inv;
        return;
      }
      g_dbus_method_invocation_return_value(inv, list());
    } else if (g_strcmp0(method, "GetWindow") == 0) {
      guint64 id = 0;
      g_variant_get(args, "(t)", &id);
      {
        std::lock_guard lock(mu_);
        if (holding_) {
          held_one_.emplace_back(inv, id);
          return;
        }
      }
      answer_one(inv, id);
    } else if (g_strcmp0(method, "MoveResize") == 0) {
      // Taken; the window cannot be read from now on.
      moved = true;
      g_dbus_method_invocation_return_value(inv, nullptr);
    } else {
      ++areas;
      g_dbus_method_invocation_return_value(
          inv, g_variant_new_parsed("([{'index': <0>, 'primary': <true>, 'x': <0>, 'y': <0>, "
                                    "'width': <1280>, 'height': <800>, 'work_x': <0>, "
                                    "'work_y': <32>, 'work_width': <1280>, "
                                    "'work_height': <768>}],)"));
    }
  }

  void answer_one(GDBusMethodInvocation* inv, guint64 id) {
    if (!moved && (id == kXwayland || id == kCollide))
      g_dbus_method_invocation_return_value(
          inv, g_variant_new("(@a{sv})", id == kXwayland ? window(id, kXFrame, kCollide)
                                                         : window(id, kNativeFrame, 0)));
    else
      g_dbus_method_invocation_return_dbus_error(inv, "io.github.lumbrex.Shell.Error.NoSuchWindow",
                                                 "no window");
  }

  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
  GDBusConnection* c_ = nullptr;
  std::mutex mu_;
  bool holding_ = false;
  GDBusMethodInvocation* held_ = nullptr;
  std::vector<std::pair<GDBusMethodInvocation*, guint64>> held_one_;
  std::set<std::string> callers_;
};

class GnomeDesktopOnFakeShell : public GnomeDesktop {
 protected:
  void SetUp() override {
    GnomeDesktop::SetUp();
    if (IsSkipped()) return;
    // The process's own backend (a fill asks it for the work area) is the real shell's, chosen
    // before the private bus stands in for the session's.
    choose_desktop();
    ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
    env_.set("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    shell_ = std::make_unique<FakeShell>(bus_.address());
    ASSERT_TRUE(shell_->ok());
    auto opened = gnome::open_desktop();
    ASSERT_TRUE(opened) << opened.error();
    desktop_ = std::move(*opened);
  }
  void TearDown() override {
    if (shell_) shell_->hold(false);
    desktop_.reset();
  }
  testing::PrivateBus bus_;
  testing::ScopedEnv env_;
  std::unique_ptr<FakeShell> shell_;
  std::unique_ptr<Desktop> desktop_;
};

// Mutter numbers its windows from a random start: one of its ids may equal an X id, and our
// bars are known by their X ids.
TEST_F(GnomeDesktopOnFakeShell, AnXIdNamesTheXWaylandWindowEvenWhenAShellIdIsTheSameNumber) {
  EXPECT_EQ(desktop_->frame(FakeShell::kCollide), FakeShell::kXFrame);
  EXPECT_EQ(desktop_->frame(*gnome::hwnd_of(FakeShell::kCollide)), FakeShell::kNativeFrame);
  EXPECT_EQ(desktop_->frame(*gnome::hwnd_of(FakeShell::kXwayland)), FakeShell::kXFrame);
  EXPECT_FALSE(desktop_->frame(FakeShell::kXwayland)) << "no X window has that id";
}

// A shell that stops answering (its reads held while the bus's thread waits for one): the list,
// the frames, the owners and the work areas still answer, from the copy.
TEST_F(GnomeDesktopOnFakeShell, WhileTheShellHoldsItsAnswersTheReadsAnswerFromTheCopy) {
  desktop_->watch([] {});
  ASSERT_TRUE(wait_until([&] { return shell_->areas >= 2; }, 10s));
  shell_->hold(true);
  shell_->changed();
  ASSERT_TRUE(wait_until([&] { return shell_->waiting(); }, 10s)) << "no read for Changed";
  auto read = std::async(std::launch::async, [&] {
    return std::tuple(desktop_->frame(FakeShell::kCollide),
                      desktop_->frame(*gnome::hwnd_of(FakeShell::kCollide)),
                      desktop_->owner(FakeShell::kCollide), desktop_->describe(FakeShell::kCollide),
                      desktop_->checked_windows().ok(), desktop_->screens().size());
  });
  // Answered while the shell still holds: before it is let go below.
  ASSERT_EQ(read.wait_for(60s), std::future_status::ready) << "a read waited on the shell";
  const auto [xwayland, native, owner, described, listed, screens] = read.get();
  EXPECT_TRUE(shell_->waiting());
  EXPECT_EQ(xwayland, FakeShell::kXFrame);
  EXPECT_EQ(native, FakeShell::kNativeFrame);
  EXPECT_EQ(owner, 1u);
  EXPECT_NE(described.find("title='xwayland'"), std::string::npos) << described;
  EXPECT_TRUE(listed);
  EXPECT_EQ(screens, 1u);
  shell_->hold(false);
}

// A drag sends Changed every 16 ms; reads slower than that must not pile up behind it.
TEST_F(GnomeDesktopOnFakeShell, ABurstOfChangesWhileAReadIsInFlightIsOneMoreRead) {
  std::atomic<int> told{0};
  desktop_->watch([&] { ++told; });
  // The first screens() and the bus's thread introducing itself: that thread listens by then.
  ASSERT_TRUE(wait_until([&] { return shell_->areas >= 2; }, 10s));
  shell_->hold(true);
  const int before = shell_->lists;
  shell_->changed();
  ASSERT_TRUE(wait_until([&] { return shell_->waiting(); }, 10s)) << "no read for Changed";
  for (int i = 0; i < 30; ++i) shell_->changed();
  // Let go after the burst: our side has it all queued when the held answer reaches it.
  shell_->hold(false);
  // The extension going is heard behind the burst; by then every read it caused has been made.
  shell_->own(gnome::kShellBusName, false);
  ASSERT_TRUE(wait_until([&] { return !desktop_->controllable(); }, 10s));
  EXPECT_LE(shell_->lists - before, 2) << "reads for a burst of 31 changes";
  EXPECT_GE(told, 1);
}

// The shell took the move, and the window cannot be read back after it: the place is no failure,
// as on X11 (which skips the check), and the clamp is skipped.
TEST_F(GnomeDesktopOnFakeShell, AFrameThatCannotBeReadBackAfterTheMoveFailsNothing) {
  for (const char* mode : {"keep", "fill"}) {
    shell_->moved = false;
    const Status placed =
        desktop_->place_below(*gnome::hwnd_of(FakeShell::kXwayland), kBar, false, mode, "left");
    EXPECT_TRUE(placed) << mode << ": " << placed.error();
    EXPECT_TRUE(shell_->moved) << mode;
  }
}

TEST_F(GnomeDesktop, ExtensionNotRunningIsEnabledForTheNextLoginAndTheUserIsTold) {
  if (extension_mode() != "absent") GTEST_SKIP() << "needs with-gnome-shell --no-extension";
  // The run falls back to what XWayland shows, and says why in the bar's hint and the diagnosis.
  EXPECT_EQ(desktop().name(), "x11");
  EXPECT_EQ(desktop_blind_note(), std::string(kExtensionAwaitsLoginNote));
  bool said = false;
  for (const auto& d : diagnose_windows())
    said = said || d.reason == Exclusion::extension_awaits_login;
  EXPECT_TRUE(said);

  // A build tree has no package: the program's own copy is installed for this shell.
  const std::filesystem::path user =
      std::filesystem::path(g_get_user_data_dir()) / "gnome-shell" / "extensions" / gnome::kUuid;
  for (const char* file : {"metadata.json", "core.js", "extension.js"})
    EXPECT_TRUE(std::filesystem::exists(user / file)) << file;

  // The shell did not know the extension at login: it is enabled in its settings.
  GSettings* settings = g_settings_new("org.gnome.shell");
  gchar** enabled = g_settings_get_strv(settings, "enabled-extensions");
  EXPECT_TRUE(g_strv_contains(enabled, gnome::kUuid));
  g_strfreev(enabled);
  g_object_unref(settings);

  // Asked again, it enables nothing twice: it still waits for the login, or the shell, which
  // finds an enabled extension in the user's folder, already runs our copy.
  auto second = gnome::open_desktop();
  if (!second) {
    EXPECT_EQ(second.error(), gnome::kAwaitsLogin);
  }
  settings = g_settings_new("org.gnome.shell");
  enabled = g_settings_get_strv(settings, "enabled-extensions");
  EXPECT_EQ(std::count_if(enabled, enabled + g_strv_length(enabled),
                          [](const gchar* e) { return std::string_view(e) == gnome::kUuid; }),
            1);
  g_strfreev(enabled);
  g_object_unref(settings);
}

// Installed but off, as the package leaves it: the first start enables it, and the shell, which
// found it at login, runs it at once.
TEST_F(GnomeDesktop, ExtensionInstalledButOffIsEnabledAtTheFirstStart) {
  if (extension_mode() != "installed") GTEST_SKIP() << "needs with-gnome-shell --not-enabled";
  EXPECT_EQ(desktop().name(), "gnome-shell");
  EXPECT_FALSE(desktop_blind_note());
  EXPECT_TRUE(desktop().controllable());
  EXPECT_FALSE(desktop().screens().empty());
}

}  // namespace
}  // namespace lumbrex::platform
