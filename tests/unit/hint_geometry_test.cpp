#include "bar/hint_geometry.hpp"

#include <gtest/gtest.h>

namespace lumbrex::bar {
namespace {

using platform::Rect;

TEST(HintGeometry, TheLineSitsUnderTheBarAndAboveItOnlyWhenTheMonitorEndsBelow) {
  const Rect monitor{1920, 0, 1280, 1024};
  struct Case {
    const char* what;
    Rect bar;
    Rect hint;
  };
  const Case cases[] = {
      {"under the bar, as wide", {2000, 25, 900, 36}, {2000, 61, 900, 21}},
      {"just fits below", {2000, 967, 900, 36}, {2000, 1003, 900, 21}},
      {"no room below: above", {2000, 988, 900, 36}, {2000, 967, 900, 21}},
      {"a bar maximised for a moment: under it, off the monitor",
       {1920, 0, 1280, 1024},
       {1920, 1024, 1280, 21}},
  };
  for (const Case& c : cases) EXPECT_EQ(hint_frame(c.bar, 21, monitor), c.hint) << c.what;
}

}  // namespace
}  // namespace lumbrex::bar
