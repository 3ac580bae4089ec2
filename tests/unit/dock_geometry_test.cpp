#include "bar/dock_geometry.hpp"

#include <gtest/gtest.h>

namespace lumbrex::bar {
namespace {

using platform::Rect;
using platform::ScreenInfo;

TEST(DockGeometry, HalvesCoverTheWorkAreaAndAnyOtherModeTakesItAll) {
  // A work area 1,439 wide that starts 25 down and 100 in.
  const ScreenInfo m{1, 0, 0, 1539, 900, 100, 25, 1439, 875};
  struct Case {
    const char* mode;
    Rect frame;
  };
  const Case cases[] = {
      {"left", {100, 25, 719, 36}},  {"right", {819, 25, 720, 36}}, {"full", {100, 25, 1439, 36}},
      {"Left", {100, 25, 1439, 36}}, {"top", {100, 25, 1439, 36}},  {"", {100, 25, 1439, 36}},
  };
  for (const Case& c : cases) EXPECT_EQ(dock_frame(m, c.mode, 36), c.frame) << c.mode;
}

TEST(DockGeometry, TheMonitorHoldingMostOfTheBarIsItsMonitor) {
  const std::vector<ScreenInfo> two{{1, 0, 0, 1440, 900, 0, 25, 1440, 875},
                                    {2, 1440, 0, 1920, 1080, 1440, 0, 1920, 1080}};
  EXPECT_EQ(monitor_of(two, {1000, 100, 900, 36})->id, 2u) << "460 of its 900 are on the second";
  EXPECT_EQ(monitor_of(two, {1000, 100, 800, 36})->id, 1u);
  EXPECT_EQ(monitor_of(two, {3000, 2000, 900, 36})->id, 1u) << "off every monitor: the first";
  EXPECT_EQ(monitor_of({}, {0, 0, 900, 36}), nullptr);
}

TEST(DockGeometry, AScaledBarLandsOnWholeLogicalUnitsInsideItsDockFrame) {
  struct Case {
    Rect device;
    int scale;
    Rect logical;
  };
  const Case cases[] = {
      {{0, 24, 960, 72}, 2, {0, 12, 480, 36}},      // even edges: exact
      {{0, 25, 959, 72}, 2, {0, 13, 479, 36}},      // below a 25-pixel panel, never over it
      {{959, 25, 960, 72}, 2, {480, 13, 479, 36}},  // the right half of 1,919: inside it
      {{-1920, 0, 960, 108}, 3, {-640, 0, 320, 36}}, {{-1919, 1, 959, 108}, 3, {-639, 1, 319, 36}},
      {{100, 25, 719, 36}, 1, {100, 25, 719, 36}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(logical_dock_frame(c.device, c.scale), c.logical)
        << c.device.x << "," << c.device.y << " at " << c.scale;
}

}  // namespace
}  // namespace lumbrex::bar
