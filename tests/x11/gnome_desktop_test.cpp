// The gnome backend inside a headless GNOME Shell (scripts/with-gnome-shell): a native Wayland
// GTK window and an XWayland xterm are listed with their owners, placed below a bar's rectangle,
// follow it, go back, are minimised and brought back, and closed, every rectangle read back from
// the shell. Under `with-gnome-shell --no-extension` the shell runs without our extension: it is
// enabled for the next login, and the user is told so.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "compositor_desktop.hpp"
#include "platform/desktop.hpp"
#include "platform/desktop_choice.hpp"
#include "platform/diagnosis.hpp"
#include "platform/gnome/bus.hpp"
#include "platform/gnome/desktop.hpp"
#include "platform/gnome/enable.hpp"
#include "platform/screens.hpp"
#include "runtime/main_thread.hpp"
#include "spawned.hpp"
#include "wait.hpp"

namespace lumbrex::platform {
namespace {

using namespace std::chrono_literals;
using lumbrex::testing::Spawned;
using lumbrex::testing::wait_until;

constexpr Rect kBar{100, 60, 900, 36};
constexpr int kStep = 20;  // more than a terminal's character cell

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
      [&](const Rect& r) {
        return r.x == kBar.x && r.y == kBar.y + kBar.h - 2 && std::abs(r.w - x_own->w) < kStep;
      },
      "keep");
  ASSERT_OK(desktop().place_below(wl->hwnd, kBar, true, "fill", "left"));
  const auto screen = screens_main().front();
  const int bottom = static_cast<int>(screen.work_y + screen.work_h);
  frame_is(
      wl->hwnd,
      [&](const Rect& r) {
        return r.x == kBar.x && r.y == kBar.y + kBar.h - 2 && std::abs(r.w - kBar.w) < kStep &&
               r.y + r.h <= bottom && r.y + r.h > bottom - kStep;
      },
      "fill");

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

  // Minimise: off the list, with the reason; attached again, it comes back.
  desktop().minimize(wl->hwnd);
  ASSERT_TRUE(wait_until([&] { return !listed("gtkwin"); }, 20s)) << "still listed";
  bool said = false;
  for (const auto& d : desktop().diagnose())
    said = said || (d.hwnd == wl->hwnd && d.reason == Exclusion::minimised);
  EXPECT_TRUE(said) << "the diagnosis names the minimised window";
  // Following leaves a minimised window where it is.
  ASSERT_OK(desktop().place_below(wl->hwnd, kBar, false, "keep", "left"));
  EXPECT_FALSE(listed("gtkwin"));
  ASSERT_OK(desktop().place_below(wl->hwnd, kBar, true, "keep", "left"));
  ASSERT_TRUE(wait_until([&] { return listed("gtkwin").has_value(); }, 20s)) << "not back";
  frame_is(
      wl->hwnd, [&](const Rect& r) { return r.x == kBar.x && r.y == kBar.y + kBar.h - 2; },
      "back below the bar");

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

TEST_F(GnomeDesktop, ExtensionNotRunningIsEnabledForTheNextLoginAndTheUserIsTold) {
  if (extension_mode() != "absent") GTEST_SKIP() << "needs with-gnome-shell --no-extension";
  // The run falls back to what XWayland shows, and says why in the bar's hint and the diagnosis.
  EXPECT_EQ(desktop().name(), "x11");
  EXPECT_EQ(desktop_blind_note(), std::string(kExtensionAwaitsLoginNote));
  bool said = false;
  for (const auto& d : diagnose_windows())
    said = said || d.reason == Exclusion::extension_awaits_login;
  EXPECT_TRUE(said);

  // The shell did not know the extension at login: it is enabled in its settings.
  GSettings* settings = g_settings_new("org.gnome.shell");
  gchar** enabled = g_settings_get_strv(settings, "enabled-extensions");
  EXPECT_TRUE(g_strv_contains(enabled, gnome::kUuid));
  g_strfreev(enabled);
  g_object_unref(settings);

  // Asked again, it still waits for the login, and enables nothing twice.
  auto second = gnome::open_desktop();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), gnome::kAwaitsLogin);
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
