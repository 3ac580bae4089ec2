#include "platform/below_geometry.hpp"

#include <gtest/gtest.h>

namespace lumbrex::platform {
namespace {

TEST(BelowGeometry, FillTakesTheBarWidthDownToTheWorkAreaBottom) {
  const Rect bar{100, 25, 900, 36};
  EXPECT_EQ(probe_point(bar).x, 550);
  EXPECT_EQ(probe_point(bar).y, 63);
  EXPECT_EQ(fill_rect(bar, 1000.0), (Rect{100, 59, 900, 941}));
  EXPECT_EQ(fill_rect(bar, 1000.9), (Rect{100, 59, 900, 941})) << "the bottom is truncated";
  EXPECT_EQ(fill_rect(bar, std::nullopt), (Rect{100, 59, 900, 800})) << "no monitor there";
  EXPECT_EQ(fill_rect(bar, 25 + 36 + 50.0), (Rect{100, 59, 900, 120})) << "never below 120";
  EXPECT_EQ(fill_rect({-51, 0, 101, 36}, 500.0).x, -51);
  EXPECT_EQ(probe_point({-51, 0, 101, 36}).x, -1) << "the halving truncates toward zero";
}

TEST(BelowGeometry, KeepAlignsUnderTheBar) {
  const Rect bar{0, 0, 900, 36};
  struct Case {
    int width;
    Align align;
    int x;
  };
  const Case cases[] = {{500, Align::left, 0},    {500, Align::center, 200},
                        {500, Align::right, 400}, {901, Align::center, 0},
                        {903, Align::center, -1}, {903, Align::right, -3}};
  for (const Case& c : cases) EXPECT_EQ(keep_x(bar, c.width, c.align), c.x) << c.width;
  EXPECT_EQ(top_below(bar), 34);
}

TEST(BelowGeometry, OnlyTheExactWordsSelectAMode) {
  EXPECT_EQ(size_mode_from("keep"), SizeMode::keep);
  for (const char* text : {"fill", "Keep", "KEEP", " keep", ""})
    EXPECT_EQ(size_mode_from(text), SizeMode::fill) << text;
  EXPECT_EQ(align_from("center"), Align::center);
  EXPECT_EQ(align_from("right"), Align::right);
  for (const char* text : {"left", "Center", "Right", "centre", ""})
    EXPECT_EQ(align_from(text), Align::left) << text;
}

TEST(BelowGeometry, OvershootIsCutBackButNotBelowTheMinimum) {
  // Target bottom 1000: two pixels of slack, then back to the target, never under 120.
  EXPECT_EQ(overshoot_height(1000, {100, 59, 900, 943}), std::nullopt);
  EXPECT_EQ(overshoot_height(1000, {100, 59, 900, 944}), 941);
  EXPECT_EQ(overshoot_height(1068, {100, 948, 900, 325}), 120);
  EXPECT_EQ(overshoot_height(1000, {100, 990, 900, 300}), 120);
}

}  // namespace
}  // namespace lumbrex::platform
