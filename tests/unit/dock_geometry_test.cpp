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

}  // namespace
}  // namespace lumbrex::bar
