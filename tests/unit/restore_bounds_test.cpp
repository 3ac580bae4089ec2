#include "shell/restore_bounds.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace lumbrex::shell {
namespace geometry {
void PrintTo(const Record& r, std::ostream* os) {
  *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}
}  // namespace geometry

namespace {
using geometry::Record;

TEST(RestoreBounds, SavedGeometryComesBackSaneAndReachable) {
  // Two monitors side by side, the right one taller: 1920x1080 and 1280x1440.
  const std::vector<MonitorBox> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1440}};
  struct Case {
    const char* what;
    Record saved;
    bool bar;
    Record expected;
  } cases[] = {
      {"an ordinary bar stays", {100, 0, 900, 36}, true, {100, 0, 900, 36}},
      {"partly off the left edge stays", {-20, 25, 900, 36}, true, {-20, 25, 900, 36}},
      {"spanning both monitors stays", {1500, 10, 900, 36}, true, {1500, 10, 900, 36}},
      {"a huge bar is as wide as the monitors and 36 high",
       {10, 10, 500000000, 500000000},
       true,
       {10, 10, 3200, 36}},
      {"a sliver bar gets its minimum width", {10, 10, 5, 5}, true, {10, 10, 360, 36}},
      {"far right moves onto the nearest monitor",
       {90000, 500, 900, 36},
       true,
       {2300, 500, 900, 36}},
      {"above the top comes down", {300, -5000, 900, 36}, true, {300, 0, 900, 36}},
      {"mostly on the second monitor stays", {1900, 100, 900, 36}, true, {1900, 100, 900, 36}},
      {"a few pixels showing are not enough", {3180, 100, 900, 36}, true, {2300, 100, 900, 36}},
      {"hanging below the short monitor moves up",
       {200, 1070, 900, 36},
       true,
       {200, 1044, 900, 36}},
      {"extremes do not overflow", {INT_MIN, INT_MAX, INT_MAX, INT_MAX}, true, {0, 1044, 3200, 36}},
      {"another window keeps its height within the monitors",
       {0, 0, 700, 90000},
       false,
       {0, 0, 700, 1440}},
  };
  for (const auto& c : cases) EXPECT_EQ(restore_bounds(c.saved, c.bar, two), c.expected) << c.what;
}

TEST(RestoreBounds, NoMonitorsKnownLeavesTheRecord) {
  Record r{5, 6, 7, 8};
  EXPECT_EQ(restore_bounds(r, true, {}), r);
}

}  // namespace
}  // namespace lumbrex::shell
