#include "bar/screen_change.hpp"

#include <gtest/gtest.h>

#include "bar/dock_geometry.hpp"

namespace lumbrex::bar {
namespace {

using platform::Rect;
using platform::ScreenInfo;

// Two 1280 x 1024 monitors side by side; the left one has a 25-pixel panel along its top.
const ScreenInfo kLeft{1, 0, 0, 1280, 1024, 0, 25, 1280, 999};
const ScreenInfo kRight{2, 1280, 0, 1280, 1024, 1280, 0, 1280, 1024};
// A smaller monitor below the left one.
const ScreenInfo kBelow{3, 0, 1024, 800, 600, 0, 1024, 800, 600};

TEST(ScreenChange, ABarOnAMonitorThatRemainsStaysWhereItIs) {
  const Rect bar{1400, 300, 900, 36};
  EXPECT_FALSE(relocate_bar({kLeft, kRight}, {kLeft, kRight, kBelow}, bar, 36)) << "one added";
  EXPECT_FALSE(relocate_bar({kLeft, kRight}, {kRight}, bar, 36)) << "another one removed";
  EXPECT_FALSE(relocate_bar({kLeft, kRight}, {}, bar, 36)) << "none left: nowhere to go";
  EXPECT_FALSE(relocate_bar({}, {kLeft}, bar, 36)) << "nothing known before";
}

TEST(ScreenChange, ABarOnARemovedMonitorMovesOntoTheNearestOneInsideItsWorkArea) {
  struct Case {
    const char* what;
    std::vector<ScreenInfo> after;
    Rect bar, want;
  };
  const Case cases[] = {
      {"same place relative to the work area", {kLeft}, {1400, 300, 900, 36}, {120, 325, 900, 36}},
      {"pulled in to fit", {kLeft}, {2000, 1000, 900, 36}, {380, 988, 900, 36}},
      {"kept whole where it fits", {kLeft, kBelow}, {1300, 1, 1200, 36}, {20, 26, 1200, 36}},
      {"narrowed on a smaller monitor", {kBelow}, {1290, 100, 1200, 36}, {0, 1124, 800, 36}},
  };
  for (const Case& c : cases) {
    auto moved = relocate_bar({kLeft, kRight, kBelow}, c.after, c.bar, 36);
    ASSERT_TRUE(moved) << c.what;
    EXPECT_EQ(moved->frame, c.want) << c.what;
    EXPECT_FALSE(moved->dock_mode) << c.what;
  }
}

TEST(ScreenChange, ADockedBarDocksAgainInTheSameModeOnItsNewMonitor) {
  for (const char* mode : {"left", "right", "full"}) {
    Rect docked = dock_frame(kRight, mode, 36);
    docked.x += 1;  // a window manager's rounding
    auto moved = relocate_bar({kLeft, kRight}, {kLeft}, docked, 36);
    ASSERT_TRUE(moved) << mode;
    EXPECT_EQ(moved->dock_mode, mode);
    EXPECT_EQ(moved->frame, dock_frame(kLeft, mode, 36)) << mode;
  }
  EXPECT_EQ(docked_mode(kRight, {1280, 40, 640, 36}, 36), std::nullopt) << "below the top";
}

}  // namespace
}  // namespace lumbrex::bar
