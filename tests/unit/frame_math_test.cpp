#include "platform/frame_math.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/x11/window_facts.hpp"

namespace lumbrex::platform {
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace {

TEST(FrameMath, FramesFromHostilePropertiesStayOnTheScreenScale) {
  constexpr std::uint32_t kMax = 0x7fffffff, kAll = 0xffffffff;
  struct Case {
    const char* what;
    std::int64_t x, y, w, h, border;
    std::uint32_t extents[4];
    Rect expected;
  } cases[] = {
      {"ordinary decorations", 100, 50, 640, 480, 0, {1, 1, 22, 1}, {99, 28, 642, 503}},
      {"border and no extents", 10, 10, 100, 100, 2, {0, 0, 0, 0}, {8, 8, 104, 104}},
      {"0x7fffffff extents",
       401,
       60,
       300,
       200,
       0,
       {kMax, kMax, kMax, kMax},
       {401 - 65535, 60 - 65535, 300 + 2 * 65535, 200 + 2 * 65535}},
      {"extents that read as -1",
       0,
       0,
       10,
       10,
       0,
       {kAll, kAll, kAll, kAll},
       {-65535, -65535, 10 + 2 * 65535, 10 + 2 * 65535}},
      {"extreme geometry saturates",
       INT32_MIN,
       INT32_MAX,
       INT32_MAX,
       INT32_MAX,
       65535,
       {kMax, kMax, kMax, kMax},
       {INT32_MIN, INT32_MAX - 2 * 65535, INT32_MAX, INT32_MAX}},
  };
  for (const auto& c : cases) {
    FrameExtents e = extents_from(c.extents);
    EXPECT_EQ(frame_rect(c.x, c.y, c.w, c.h, c.border, e), c.expected) << c.what;
  }
  EXPECT_EQ(extents_from(std::span<const std::uint32_t>{}), FrameExtents{});
}

// A frame is read as the visible frame and asked for as one: the way there and the way back
// must meet, whatever mix of decorations, border and client-side shadow the window has.
TEST(FrameMath, VisibleFramesAndTheRequestsThatPlaceThem) {
  struct Case {
    const char* what;
    std::int64_t x, y, w, h;  // the client's origin in root coordinates and its size
    FrameEdges edges;
    Rect visible;
    FrameRequest back;  // the request that puts the visible frame where it was read
  } cases[] = {
      {"server-side decorations",
       100,
       50,
       640,
       480,
       {{1, 1, 22, 1}, {}, 0},
       {99, 28, 642, 503},
       {99, 28, 640, 480}},
      {"GTK 3 shadow (gedit under xfwm4)",
       74,
       57,
       724,
       608,
       {{}, {26, 26, 23, 29}, 0},
       {100, 80, 672, 556},
       {74, 57, 724, 608}},
      {"GTK 4 shadow (gnome-calculator under xfwm4)",
       39,
       27,
       482,
       734,
       {{}, {61, 61, 53, 69}, 0},
       {100, 80, 360, 612},
       {39, 27, 482, 734}},
      {"decorations, border and shadow at once",
       110,
       90,
       500,
       400,
       {{4, 4, 20, 4}, {10, 10, 8, 12}, 2},
       {114, 76, 492, 408},
       {104, 68, 500, 400}},
      {"a shadow as wide as the window is dropped on that axis",
       0,
       0,
       40,
       30,
       {{}, {20, 20, 10, 10}, 0},
       {0, 10, 40, 10},
       {0, 0, 40, 30}},
  };
  for (auto& c : cases) {
    FrameEdges edges = c.edges;
    const Rect v = visible_frame(c.x, c.y, c.w, c.h, edges);
    EXPECT_EQ(v, c.visible) << c.what;
    EXPECT_EQ(frame_request(v.x, v.y, v.w, v.h, edges), c.back) << c.what;
  }
  FrameEdges huge{{}, {65535, 65535, 65535, 65535}, 0};
  EXPECT_EQ(visible_frame(5, 6, 70, 80, huge), (Rect{5, 6, 70, 80})) << "hostile shadow";
  EXPECT_EQ(huge.gtk, FrameExtents{});
  EXPECT_EQ(frame_request(0, 0, 0, -5, FrameEdges{{9, 9, 9, 9}, {}, 3}), (FrameRequest{0, 0, 1, 1}))
      << "never below one pixel";
}

TEST(FrameMath, ClientOrderFallsBackWhenTheManagerKeepsNoStackingList) {
  DesktopFacts stacked{.wm_running = true, .clients = {1, 2, 3}, .stacking = {3, 1, 2}};
  EXPECT_EQ(front_to_back(stacked), (std::vector<xcb_window_t>{2, 1, 3}));
  DesktopFacts unstacked{.wm_running = true, .clients = {1, 2, 3}};
  EXPECT_EQ(front_to_back(unstacked), (std::vector<xcb_window_t>{3, 2, 1}));
}

}  // namespace
}  // namespace lumbrex::platform
