#include "platform/frame_math.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/window_facts.hpp"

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

TEST(FrameMath, ClientOrderFallsBackWhenTheManagerKeepsNoStackingList) {
  DesktopFacts stacked{.wm_running = true, .clients = {1, 2, 3}, .stacking = {3, 1, 2}};
  EXPECT_EQ(front_to_back(stacked), (std::vector<xcb_window_t>{2, 1, 3}));
  DesktopFacts unstacked{.wm_running = true, .clients = {1, 2, 3}};
  EXPECT_EQ(front_to_back(unstacked), (std::vector<xcb_window_t>{3, 2, 1}));
}

}  // namespace
}  // namespace lumbrex::platform
