// The i3 IPC backend on sway (headless Wayland, run by scripts/with-sway): a native Wayland
// window (foot) and an XWayland one (xterm) are listed with their owners, placed below a bar's
// rectangle, minimised to the scratchpad and back, put back into the tiles, and kept below a
// reserved top strip by sway's own gap; every rectangle is read back from sway's GET_TREE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "compositor_desktop.hpp"
#include "platform/desktop.hpp"
#include "platform/i3ipc/tree.hpp"
#include "platform/placement.hpp"
#include "platform/screens.hpp"
#include "runtime/main_thread.hpp"
#include "spawned.hpp"
#include "wait.hpp"

namespace lumbrex::platform {
namespace {

constexpr Rect kBar{100, 25, 900, 36};

class SwayDesktop : public CompositorDesktop {
 protected:
  void SetUp() override { require("sway", "scripts/with-sway"); }
};

TEST_F(SwayDesktop, NativeAndXWaylandWindowsAttachFollowMinimiseGoBackAndKeepBelowTheStrip) {
  ASSERT_EQ(desktop().name(), "i3-ipc");
  Spawned foot({"foot", "--title", "native", "sleep", "600"});
  Spawned xterm({"xterm", "-T", "legacy", "-e", "sleep", "600"});
  ASSERT_TRUE(foot.ok() && xterm.ok());
  std::optional<WinInfo> native, legacy;
  ASSERT_TRUE(
      wait_until([&] { return (native = listed("foot")) && (legacy = listed("xterm")); }, 30s))
      << "both windows with their owners";
  EXPECT_GE(native->hwnd, i3ipc::kConIdBase) << "a native window has no X id";
  EXPECT_LT(legacy->hwnd, i3ipc::kConIdBase) << "an XWayland window is named by its X id";
  EXPECT_EQ(native->title, "native");
  EXPECT_NE(native->path.find("foot"), std::string::npos);
  const auto native_tiled = desktop().frame(native->hwnd);
  ASSERT_TRUE(native_tiled);

  // Attach: the terminal keeps its size, left-aligned flush below the bar; the native window
  // fills the width and the height down to the work area's bottom.
  const auto legacy_own = desktop().frame(legacy->hwnd);
  ASSERT_TRUE(legacy_own);
  ASSERT_TRUE(desktop().place_below(legacy->hwnd, kBar, true, "keep", "left"));
  frame_is(
      legacy->hwnd,
      [&](const Rect& r) {
        return at_corner_below(r, kBar) && std::abs(r.w - legacy_own->w) < kStep;
      },
      "keep");
  ASSERT_TRUE(desktop().place_below(native->hwnd, kBar, true, "fill", "left"));
  const int bottom =
      static_cast<int>(screens_main().front().work_y + screens_main().front().work_h);
  frame_is(
      native->hwnd,
      [&](const Rect& r) {
        return at_corner_below(r, kBar) && r.w <= kBar.w && r.w > kBar.w - kStep &&
               r.y + r.h <= bottom && r.y + r.h > bottom - kStep;
      },
      "fill");

  // Follow: the bar moved, the window goes with it.
  const Rect moved{300, 200, 900, 36};
  ASSERT_TRUE(desktop().place_below(native->hwnd, moved, false, "keep", "left"));
  frame_is(
      native->hwnd, [&](const Rect& r) { return r.x == 300 && r.y == 234; }, "follow");

  // Minimise: into the scratchpad, off the list; attached again, it comes back.
  desktop().minimize(native->hwnd);
  ASSERT_TRUE(wait_until([&] { return !listed("foot"); }, 20s)) << "still listed";
  ASSERT_TRUE(desktop().place_below(native->hwnd, kBar, true, "keep", "left"));
  ASSERT_TRUE(wait_until([&] { return listed("foot").has_value(); }, 20s)) << "not back";

  // Put back: tiled again, as both were.
  ASSERT_TRUE(desktop().put_back(native->hwnd, *native_tiled));
  ASSERT_TRUE(desktop().put_back(legacy->hwnd, Rect{}));
  bool tiled = wait_until(
      [&] {
        for (const auto& c : desktop().diagnose())
          if (c.reason) return false;
        const auto n = desktop().frame(native->hwnd), l = desktop().frame(legacy->hwnd);
        return n && l && n->y == 0 && l->y == 0;
      },
      20s);
  EXPECT_TRUE(tiled) << "not tiled again";

  // The strip: sway's own gap keeps the tiles below it, and gives the room back.
  const ScreenInfo screen = screens_main().front();
  desktop().keep_strips({Strip{screen, 36}});
  frame_is(
      native->hwnd, [](const Rect& r) { return r.y >= 36; }, "gap");
  EXPECT_EQ(screens_main().front().work_y, screen.work_y) << "our own gap is no panel";
  desktop().keep_strips({});
  frame_is(
      native->hwnd, [](const Rect& r) { return r.y == 0; }, "gap given back");

  // Close: sway asks the window to close.
  ASSERT_TRUE(desktop().request_close(legacy->hwnd));
  EXPECT_TRUE(wait_until([&] { return !desktop().frame(legacy->hwnd); }, 20s));
}

// A bar docked at the top holds its strip as sway's gap, which moves the workspace's corner: our
// bar and the window attached below it still sit where they were asked, in root pixels, flush at
// the top and under the bar, through the next reservation too.
TEST_F(SwayDesktop, ABarDockedAtTheTopHasItsWindowFlushBelow) {
  const ScreenInfo screen = screens_main().front();
  const Rect bar{0, 0, 900, 50};
  desktop().keep_strips({Strip{screen, 50}});
  // Ours by its id, as the shell names its windows: an XWayland window at the top, floated by
  // the backend's event thread.
  desktop().watch([] {});
  Spawned ours({TESTWIN_PATH, "--title", "our bar", "--size", "900x50"});
  ASSERT_TRUE(ours.ok());
  std::optional<WinInfo> own;
  ASSERT_TRUE(wait_until([&] { return (own = listed("testwin", "our bar")).has_value(); }, 30s));
  desktop().place_own(own->hwnd, bar);
  Spawned foot({"foot", "--title", "attached", "sleep", "600"});
  ASSERT_TRUE(foot.ok());
  std::optional<WinInfo> target;
  ASSERT_TRUE(wait_until([&] { return (target = listed("foot", "attached")).has_value(); }, 30s));
  frame_is(
      own->hwnd, [&](const Rect& r) { return r == bar; }, "the bar at the top");

  ASSERT_TRUE(desktop().place_below(target->hwnd, bar, true, "keep", "left"));
  const int flush = bar.y + bar.h - 2;
  frame_is(
      target->hwnd, [&](const Rect& r) { return r.x == 0 && r.y == flush; }, "attached");
  // The next reservation, and the page's follow after it.
  desktop().keep_strips({});
  desktop().keep_strips({Strip{screen, 50}});
  ASSERT_TRUE(desktop().place_below(target->hwnd, bar, false, "keep", "left"));
  frame_is(
      target->hwnd, [&](const Rect& r) { return r.x == 0 && r.y == flush; }, "followed");
  frame_is(
      own->hwnd, [&](const Rect& r) { return r == bar; }, "the bar still at the top");
  desktop().keep_strips({});
}

}  // namespace
}  // namespace lumbrex::platform
