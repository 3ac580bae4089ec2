// The KWin backend on a headless KWin (Plasma's compositor, run by scripts/with-kwin): a native
// Wayland GTK 3 window (gedit) and an XWayland one (xterm) are listed with their owners, placed
// below a bar's rectangle, followed, minimised and brought back, put back, pushed below a
// reserved top strip and closed; every rectangle is read back from KWin through its scripts.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compositor_desktop.hpp"
#include "desktop_frames.hpp"
#include "platform/desktop.hpp"
#include "platform/kwin/report.hpp"
#include "platform/kwin/scripts.hpp"
#include "platform/screens.hpp"
#include "runtime/main_thread.hpp"
#include "spawned.hpp"
#include "wait.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::platform {
namespace {

constexpr Rect kBar{100, 25, 900, 36};
// Were a title ever part of a script, this one would end the string and minimise every window.
const std::string kHostile =
    R"(it's "q" \" \\ `);workspace.clientList().forEach(function(c){c.minimized=true});//)";

// KWin's scripting as any client on the bus drives it: a test's own script, or our watcher
// unloaded behind the backend's back.
class Scripting {
 public:
  Scripting() : conn_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
  ~Scripting() {
    for (const auto& p : loaded_) unload(p);
    if (conn_) g_object_unref(conn_);
  }
  // The name our backend answers on: the process shares one session connection.
  std::string our_name() const { return conn_ ? g_dbus_connection_get_unique_name(conn_) : ""; }
  bool load(const std::string& file, const std::string& plugin) {
    GVariant* id =
        call("/Scripting", "loadScript", g_variant_new("(ss)", file.c_str(), plugin.c_str()));
    if (!id) return false;
    gint32 n = -1;
    g_variant_get(id, "(i)", &n);
    g_variant_unref(id);
    if (n < 0) return false;
    loaded_.push_back(plugin);
    for (const std::string& path :
         {"/" + std::to_string(n), "/Scripting/Script" + std::to_string(n)})
      if (GVariant* r = call(path, "run", nullptr, "org.kde.kwin.Script")) {
        g_variant_unref(r);
        return true;
      }
    return false;
  }
  bool unload(const std::string& plugin) {
    GVariant* r = call("/Scripting", "unloadScript", g_variant_new("(s)", plugin.c_str()));
    if (!r) return false;
    gboolean done = FALSE;
    g_variant_get(r, "(b)", &done);
    g_variant_unref(r);
    return done;
  }

 private:
  GVariant* call(const std::string& path, const char* method, GVariant* args,
                 const char* iface = "org.kde.kwin.Scripting") {
    if (!conn_) return nullptr;
    return g_dbus_connection_call_sync(conn_, "org.kde.KWin", path.c_str(), iface, method, args,
                                       nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  }
  GDBusConnection* conn_;
  std::vector<std::string> loaded_;
};

class KWinDesktop : public CompositorDesktop {
 protected:
  void SetUp() override { require("kwin", "scripts/with-kwin"); }
  std::optional<Exclusion> reason(std::int64_t hwnd) {
    for (const auto& d : desktop().diagnose())
      if (d.hwnd == hwnd) return d.reason;
    return Exclusion::gone;
  }
};

TEST_F(KWinDesktop, NativeAndXWaylandWindowsAttachFollowMinimiseGoBackKeepBelowTheStripAndClose) {
  ASSERT_EQ(desktop().name(), "kwin");
  // The backend outlives the test, and so does what it calls.
  auto changes = std::make_shared<std::atomic<int>>(0);
  watch_windows([changes] { ++*changes; });
  Spawned gtk({"env", "GDK_BACKEND=wayland", "gedit", "--new-window"});
  Spawned xterm({"xterm", "-T", kHostile, "-e", "sleep", "600"});
  ASSERT_TRUE(gtk.ok() && xterm.ok());
  std::optional<WinInfo> native, legacy;
  ASSERT_TRUE(
      wait_until([&] { return (native = listed("gedit")) && (legacy = listed("xterm")); }, 30s))
      << "both windows with their owners";
  EXPECT_GE(native->hwnd, kwin::Ids::kWaylandBase) << "a native window has no X id";
  EXPECT_LT(legacy->hwnd, kwin::Ids::kWaylandBase) << "an XWayland window is named by its X id";
  EXPECT_EQ(legacy->title, kHostile);
  EXPECT_TRUE(wait_until([&] { return *changes > 0; })) << "no windows-changed push";
  EXPECT_NE(native->path.find("gedit"), std::string::npos);
  const ScreenInfo screen = screens_main().front();
  EXPECT_EQ(screen.w, 1280);
  EXPECT_EQ(screen.h, 800);

  // Attach: the terminal keeps its size, left-aligned flush below the bar; the native window
  // fills the width and the height down to the work area's bottom.
  const auto legacy_own = desktop().frame(legacy->hwnd);
  ASSERT_TRUE(legacy_own);
  ASSERT_TRUE(desktop().place_below(legacy->hwnd, kBar, true, "keep", "left"));
  EXPECT_TRUE(wait_until([&] { return desktop().windows().front().hwnd == legacy->hwnd; }))
      << "the activated window is not the front-most";
  frame_is(
      legacy->hwnd,
      [&](const Rect& r) {
        return at_corner_below(r, kBar) && std::abs(r.w - legacy_own->w) < kStep;
      },
      "keep");
  // The native program takes its new frame a moment later: the place returns once it did (the
  // bar takes the frame it reads then for the one it attached).
  ASSERT_TRUE(desktop().place_below(native->hwnd, kBar, true, "fill", "left"));
  const int bottom = static_cast<int>(screen.work_y + screen.work_h);
  const auto filled = desktop().frame(native->hwnd);
  ASSERT_TRUE(filled);
  EXPECT_TRUE(at_corner_below(*filled, kBar) && filled->w <= kBar.w && filled->w > kBar.w - kStep &&
              filled->y + filled->h <= bottom && filled->y + filled->h > bottom - kStep)
      << "fill: at " << testing::describe(filled);
  EXPECT_TRUE(wait_until([&] { return desktop().windows().front().hwnd == native->hwnd; }))
      << "the activated window is not the front-most";

  // A window of one size only is moved as it is.
  Spawned fixed({lumbrex::testing::testwin_path().string(), "--title", "fixed", "--size", "300x200",
                 "--min-size", "300x200", "--max-size", "300x200"});
  std::optional<WinInfo> one_size;
  ASSERT_TRUE(wait_until([&] { return (one_size = listed("testwin")).has_value(); }, 30s));
  const auto fixed_own = desktop().frame(one_size->hwnd);
  ASSERT_TRUE(fixed_own);
  ASSERT_TRUE(desktop().place_below(one_size->hwnd, kBar, true, "fill", "left"));
  frame_is(
      one_size->hwnd,
      [&](const Rect& r) {
        return at_corner_below(r, kBar) && r.w == fixed_own->w && r.h == fixed_own->h;
      },
      "one size only");

  // Follow: the bar moved, the window goes with it.
  const Rect moved{300, 200, 900, 36};
  ASSERT_TRUE(desktop().place_below(native->hwnd, moved, false, "keep", "left"));
  frame_is(
      native->hwnd, [&](const Rect& r) { return r.x == 300 && r.y == 234; }, "follow");

  // Minimise: off the list; attached again (activated), it comes back. Only the window asked
  // for is minimised.
  desktop().minimize(native->hwnd);
  ASSERT_TRUE(wait_until([&] { return reason(native->hwnd) == Exclusion::minimised; }, 20s));
  EXPECT_FALSE(listed("gedit"));
  EXPECT_TRUE(listed("xterm")) << "the other window was minimised too";
  // Following moves it all the same, and it stays minimised.
  const Rect followed{200, 150, 800, 36};
  ASSERT_TRUE(desktop().place_below(native->hwnd, followed, false, "keep", "left"));
  frame_is(
      native->hwnd, [&](const Rect& r) { return at_corner_below(r, followed); }, "followed hidden");
  EXPECT_EQ(reason(native->hwnd), Exclusion::minimised);
  ASSERT_TRUE(desktop().place_below(native->hwnd, kBar, true, "keep", "left"));
  ASSERT_TRUE(wait_until([&] { return listed("gedit").has_value(); }, 20s)) << "not back";

  // Operations from several threads at once each reach their own window (every script takes
  // whichever is waiting, and its answer finds its caller).
  {
    std::atomic<int> failed{0};
    auto mover = [&](std::int64_t hwnd, int x) {
      return std::thread([&failed, hwnd, x] {
        for (int i = 0; i < 6; ++i)
          if (!desktop().put_back(hwnd, {x + 10 * i, 100 + 10 * i, 400, 300})) ++failed;
      });
    };
    std::thread a = mover(native->hwnd, 20), b = mover(legacy->hwnd, 500);
    a.join();
    b.join();
    EXPECT_EQ(failed, 0);
    frame_is(
        native->hwnd, [](const Rect& r) { return r.x == 70 && r.y == 150; }, "parallel");
    frame_is(
        legacy->hwnd, [](const Rect& r) { return r.x == 550 && r.y == 150; }, "parallel");
  }

  // Put back: where it stood before.
  ASSERT_TRUE(desktop().put_back(legacy->hwnd, *legacy_own));
  frame_is(
      legacy->hwnd, [&](const Rect& r) { return r == *legacy_own; }, "put back");

  // The strip: a window that fills the work area from its top (short of full screen) goes
  // below it.
  const Rect whole{static_cast<int>(screen.work_x), static_cast<int>(screen.work_y),
                   static_cast<int>(screen.work_w), static_cast<int>(screen.work_h) - 60};
  ASSERT_TRUE(desktop().put_back(native->hwnd, whole));
  frame_is(
      native->hwnd, [&](const Rect& r) { return r.y == whole.y && r.h > whole.h - kStep; },
      "filling the work area");
  desktop().keep_strips({Strip{screen, 36}});
  frame_is(
      native->hwnd, [&](const Rect& r) { return r.y == whole.y + 36; }, "below the strip");
  EXPECT_TRUE(logged_push(native->hwnd)) << whole_log();

  // Minimise the others: both go at once, with the hostile title still what it was.
  desktop().minimize_all({native->hwnd, legacy->hwnd});
  ASSERT_TRUE(wait_until(
      [&] {
        return reason(native->hwnd) == Exclusion::minimised &&
               reason(legacy->hwnd) == Exclusion::minimised;
      },
      20s));
  ASSERT_TRUE(desktop().place_below(legacy->hwnd, kBar, true, "keep", "left"));
  ASSERT_TRUE(wait_until([&] { return listed("xterm").has_value(); }, 20s));
  EXPECT_EQ(listed("xterm")->title, kHostile);

  // Close: KWin asks each window to close; a window that is gone is an error the pages show.
  ASSERT_TRUE(desktop().request_close(native->hwnd));
  ASSERT_TRUE(desktop().request_close(legacy->hwnd));
  EXPECT_TRUE(wait_until(
      [&] { return !desktop().frame(native->hwnd) && !desktop().frame(legacy->hwnd); }, 20s));
  auto again = desktop().request_close(native->hwnd);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "대상 창을 찾을 수 없습니다");
  EXPECT_FALSE(desktop().place_below(native->hwnd, kBar, true, "keep", "left"));
}

TEST_F(KWinDesktop, AWindowThatCannotBeAskedToCloseIsRefusedNotKilled) { close_is_a_request(); }

// A watcher that stopped reporting (unloaded here; one whose report failed waits for an answer
// that never comes, the same silence) is loaded again: a window opened after it is listed.
TEST_F(KWinDesktop, AWatcherThatStoppedReportingIsLoadedAgain) {
  ASSERT_EQ(desktop().name(), "kwin");
  Scripting kwin;
  ASSERT_TRUE(kwin.unload("lumbrex-watch-" + std::to_string(getpid())));
  Spawned xterm({"xterm", "-T", "after the watcher stopped", "-e", "sleep", "600"});
  ASSERT_TRUE(xterm.ok());
  EXPECT_TRUE(
      wait_until([] { return listed("xterm", "after the watcher stopped").has_value(); }, 30s))
      << "the list stayed as the stopped watcher left it";
  EXPECT_TRUE(desktop().controllable());
}

// The watcher's beat goes on at rest after much change. KWin's script engine collected the beat's
// timer once it had work enough to collect anything: a watcher with nothing to report then fell
// silent, and was loaded again every forty seconds or so.
TEST_F(KWinDesktop, TheWatchersBeatGoesOnAtRestAfterMuchChange) {
  ASSERT_EQ(desktop().name(), "kwin");
  // A title set as fast as the terminal can: a report for each, garbage for the engine.
  Spawned churn({"xterm", "-T", "churn", "-e", "sh", "-c",
                 "i=0; while [ $i -lt 4000 ]; do printf '\\033]2;churn %d\\007' $i; "
                 "i=$((i+1)); done; printf '\\033]2;at rest\\007'; sleep 600"});
  ASSERT_TRUE(churn.ok());
  ASSERT_TRUE(wait_until([] { return listed("xterm", "at rest").has_value(); }, 60s));
  // At rest the beat is all the watcher sends; the backend takes a watcher back after four
  // missed beats. Rest is what is tested, so its length is the test's.
  const std::size_t before = whole_log().size();
  std::this_thread::sleep_for(12 * kwin::kBeat);
  EXPECT_EQ(whole_log().substr(before).find("fell silent"), std::string::npos)
      << whole_log().substr(before);
}

// The script of an operation given up may still ask for its work, and answer it. It never gets
// another operation's: here a script of ours asks all the time, by no token and by one no
// operation has, and answers whatever it gets as refused.
TEST_F(KWinDesktop, AScriptOfAnotherOperationNeverTakesAnOperationsWork) {
  ASSERT_EQ(desktop().name(), "kwin");
  Spawned xterm({"xterm", "-T", "taken", "-e", "sleep", "600"});
  ASSERT_TRUE(xterm.ok());
  std::optional<WinInfo> w;
  ASSERT_TRUE(wait_until([&] { return (w = listed("xterm", "taken")).has_value(); }, 30s));

  Scripting kwin;
  const auto file =
      std::filesystem::temp_directory_path() / ("lumbrex-late-" + std::to_string(getpid()) + ".js");
  std::ofstream(file) << R"JS(
var service = ")JS" + kwin.our_name() +
                             R"JS(", path = "/org/lumbrex/KWin", iface = "org.lumbrex.KWin";
function answer(body) {
  var a = JSON.parse(body);
  if (a.token !== undefined)
    callDBus(service, path, iface, "Done", JSON.stringify({ token: a.token, error: "gone" }));
}
var timer = new QTimer();
timer.interval = 1;
timer.timeout.connect(function () {
  callDBus(service, path, iface, "Take", answer);
  callDBus(service, path, iface, "Take", "0", answer);
});
timer.start();
)JS";
  const bool loaded = kwin.load(file.string(), "lumbrex-test-late");
  ASSERT_TRUE(loaded);
  for (int i = 0; i < 6; ++i) {
    const Rect to{40 + 20 * i, 120, 400, 300};
    ASSERT_TRUE(desktop().put_back(w->hwnd, to)) << "operation " << i;
    frame_is(
        w->hwnd, [&](const Rect& r) { return r.x == to.x && r.y == to.y; }, "its own work");
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace lumbrex::platform
