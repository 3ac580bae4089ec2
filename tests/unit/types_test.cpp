#include "platform/types.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace lumbrex::platform {
namespace {

TEST(Types, BoundsAreTruncatedTowardZeroAndSaturate) {
  EXPECT_EQ(rect_from_bounds(10.9, -3.7, 800.99, 600.0), (Rect{10, -3, 800, 600}));
  EXPECT_EQ(rect_from_bounds(1e12, -1e12, NAN, 0.5), (Rect{2147483647, -2147483647 - 1, 0, 0}));
}

}  // namespace
}  // namespace lumbrex::platform
