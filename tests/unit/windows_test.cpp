#include "platform/windows.hpp"

#include <gtest/gtest.h>

namespace lumbrex::platform {
namespace {

TEST(Windows, EnumLineShowsTheFirstFiveWindows) {
  std::vector<WinInfo> list;
  EXPECT_EQ(enum_line(list, false), "X11 enum: 0 windows, accessibility_trusted=false sample=[]");
  for (int i = 1; i <= 6; ++i) list.push_back({i, "t", 1, "p" + std::to_string(i), ""});
  EXPECT_EQ(enum_line(list, true),
            "X11 enum: 6 windows, accessibility_trusted=true sample=[p1#1, p2#2, p3#3, p4#4, "
            "p5#5]");
}

}  // namespace
}  // namespace lumbrex::platform
