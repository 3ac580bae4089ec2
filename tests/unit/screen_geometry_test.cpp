#include "platform/screen_geometry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace lumbrex::platform {

void PrintTo(const Box& b, std::ostream* os) {
  *os << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

namespace {

constexpr int kRootW = 1920, kRootH = 1080;
const Box kLeft{0, 0, 960, 1080}, kRight{960, 0, 960, 1080};

Strut partial(std::vector<std::uint32_t> v) { return *strut_from(v, kRootW, kRootH); }

TEST(ScreenGeometry, StrutsShrinkOnlyTheMonitorsTheyReach) {
  // A panel along the bottom of the left half, one along the top of everything, one on the
  // right edge.
  const std::vector<Strut> struts = {
      partial({0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 0, 959}),
      partial({0, 0, 25, 0, 0, 0, 0, 0, 0, 1919, 0, 0}),
      partial({0, 64, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0}),
  };
  EXPECT_EQ(work_area(kLeft, struts, kRootW, kRootH), (Box{0, 25, 960, 975}));
  EXPECT_EQ(work_area(kRight, struts, kRootW, kRootH), (Box{960, 25, 896, 1055}));
}

TEST(ScreenGeometry, APlainStrutSpansItsWholeEdgeAndJunkIsIgnored) {
  const std::uint32_t plain[] = {10, 0, 0, 40};
  auto s = strut_from(plain, kRootW, kRootH);
  ASSERT_TRUE(s);
  const Strut both[] = {*s};
  EXPECT_EQ(work_area(kRight, both, kRootW, kRootH), (Box{960, 0, 960, 1040}));
  EXPECT_EQ(work_area(kLeft, both, kRootW, kRootH), (Box{10, 0, 950, 1040}));
  const std::uint32_t short_list[] = {1, 2};
  EXPECT_FALSE(strut_from(short_list, kRootW, kRootH));
  // Absurd reservations leave an empty work area, never a negative one.
  const Strut huge[] = {partial({0, 0, 5000, 5000, 0, 0, 0, 0, 0, 1919, 0, 1919})};
  EXPECT_EQ(work_area(kLeft, huge, kRootW, kRootH).h, 0);
}

TEST(ScreenGeometry, TheWindowManagersOwnPanelsComeOffTheMonitorsAtTheirEdge) {
  const Box short_right{960, 0, 960, 800};  // ends above the bottom edge of the screen
  const Strut dock_bottom_left = partial({0, 0, 0, 80, 0, 0, 0, 0, 0, 0, 0, 959});
  const Strut thin_dock_bottom_left = partial({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 959});
  struct Case {
    const char* what;
    Box monitor;
    std::vector<Strut> docks;
    std::optional<Box> workarea;
    Box want;
  };
  const Case cases[] = {
      {"docks alone", kLeft, {dock_bottom_left}, std::nullopt, {0, 0, 960, 1000}},
      {"a margin the dock explains stays on the dock's monitor (left)",
       kLeft,
       {dock_bottom_left},
       Box{0, 0, 1920, 1000},
       {0, 0, 960, 1000}},
      {"a margin the dock explains stays on the dock's monitor (right)",
       kRight,
       {dock_bottom_left},
       Box{0, 0, 1920, 1000},
       kRight},
      {"a toolbar at the bottom", kLeft, {}, Box{0, 0, 1920, 1060}, {0, 0, 960, 1060}},
      {"a toolbar at the bottom, other monitor",
       kRight,
       {},
       Box{0, 0, 1920, 1060},
       {960, 0, 960, 1060}},
      {"a top bar", kRight, {}, Box{0, 27, 1920, 1053}, {960, 27, 960, 1053}},
      {"a slit on the right edge", kRight, {}, Box{0, 0, 1856, 1080}, {960, 0, 896, 1080}},
      {"a slit on the right edge misses the left monitor", kLeft, {}, Box{0, 0, 1856, 1080}, kLeft},
      {"a dock at the bottom and a top bar",
       kLeft,
       {dock_bottom_left},
       Box{0, 20, 1920, 980},
       {0, 20, 960, 980}},
      {"a dock at the bottom and a top bar, other monitor",
       kRight,
       {dock_bottom_left},
       Box{0, 20, 1920, 980},
       {960, 20, 960, 1060}},
      {"a toolbar taller than the dock on its edge",
       kRight,
       {thin_dock_bottom_left},
       Box{0, 0, 1920, 1030},
       {960, 0, 960, 1030}},
      {"a monitor clear of the reserved edge keeps its whole area",
       short_right,
       {},
       Box{0, 0, 1920, 1060},
       short_right},
      {"one monitor's area published for the whole screen",
       kRight,
       {},
       Box{0, 0, 960, 1080},
       kRight},
      {"an empty work area", kLeft, {}, Box{0, 0, 0, 0}, kLeft},
      {"a work area larger than the screen", kLeft, {}, Box{0, 0, 5000, 5000}, kLeft},
  };
  for (const Case& c : cases)
    EXPECT_EQ(work_area(c.monitor, c.docks, c.workarea, kRootW, kRootH), c.want) << c.what;
}

TEST(ScreenGeometry, APointBelongsToTheFirstMonitorHoldingIt) {
  const std::vector<ScreenInfo> s = {screen_info(7, kLeft, kLeft), screen_info(8, kRight, kRight)};
  struct Case {
    double x, y;
    int id;  // 0: none
  };
  const Case cases[] = {{0, 0, 7},    {959.9, 1079, 7}, {960, 500, 8}, {1919, 0, 8},
                        {1920, 0, 0}, {500, 1080, 0},   {-0.1, 10, 0}};
  for (const Case& c : cases) {
    const ScreenInfo* at = screen_at(s, c.x, c.y);
    EXPECT_EQ(at ? static_cast<int>(at->id) : 0, c.id) << c.x << "," << c.y;
  }
}

TEST(ScreenGeometry, ThePrimaryComesFirstAndTheOthersKeepTheDesktopsOrder) {
  const Box third{1920, 0, 800, 600};
  const std::vector<ScreenInfo> s = {screen_info(5, kLeft, kLeft), screen_info(6, kRight, kRight),
                                     screen_info(7, third, third)};
  struct Case {
    std::optional<std::uint32_t> primary;
    std::vector<std::uint32_t> ids;
  };
  const Case cases[] = {{7, {7, 5, 6}}, {5, {5, 6, 7}}, {std::nullopt, {5, 6, 7}}, {9, {5, 6, 7}}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> ids;
    for (const ScreenInfo& one : primary_first(s, c.primary)) ids.push_back(one.id);
    EXPECT_EQ(ids, c.ids) << (c.primary ? static_cast<int>(*c.primary) : -1);
  }
}

}  // namespace
}  // namespace lumbrex::platform
