// The KWin backend on a headless KWin (Plasma's compositor, run by scripts/with-kwin): a native
// Wayland GTK 3 window (gedit) and an XWayland one (xterm) are listed with their owners, placed
// below a bar's rectangle, followed, minimised and brought back, put back, pushed below a
// reserved top strip and closed; every rectangle is read back from KWin through its scripts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compositor_desktop.hpp"
#include "desktop_frames.hpp"
#include "platform/desktop.hpp"
#include "platform/kwin/report.hpp"
#include "platform/screens.hpp"
#include "runtime/main_thread.hpp"
#include "spawned.hpp"
#include "wait.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::platform {
namespace {

using namespace std::chrono_literals;
using lumbrex::testing::frame_is;
using lumbrex::testing::listed;
using lumbrex::testing::Spawned;
using lumbrex::testing::wait_until;

constexpr Rect kBar{100, 25, 900, 36};
constexpr int kStep = 20;  // more than a terminal's character cell
// Were a title ever part of a script, this one would end the string and minimise every window.
const std::string kHostile =
    R"(it's "q" \" \\ `);workspace.clientList().forEach(function(c){c.minimized=true});//)";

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
        return r.x == kBar.x && r.y == kBar.y + kBar.h - 2 && std::abs(r.w - legacy_own->w) < kStep;
      },
      "keep");
  // The native program takes its new frame a moment later: the place returns once it did (the
  // bar takes the frame it reads then for the one it attached).
  ASSERT_TRUE(desktop().place_below(native->hwnd, kBar, true, "fill", "left"));
  const int bottom = static_cast<int>(screen.work_y + screen.work_h);
  const auto filled = desktop().frame(native->hwnd);
  ASSERT_TRUE(filled);
  EXPECT_TRUE(filled->x == kBar.x && filled->y == kBar.y + kBar.h - 2 && filled->w <= kBar.w &&
              filled->w > kBar.w - kStep && filled->y + filled->h <= bottom &&
              filled->y + filled->h > bottom - kStep)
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
        return r.x == kBar.x && r.y == kBar.y + kBar.h - 2 && r.w == fixed_own->w &&
               r.h == fixed_own->h;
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

}  // namespace
}  // namespace lumbrex::platform
