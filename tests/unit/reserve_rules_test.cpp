#include "platform/reserve_rules.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lumbrex::platform::reserve {
namespace {

using namespace std::chrono_literals;

// A 1440 x 900 display whose work area starts 25 down (a panel) and ends 875 later.
const ScreenInfo kDisplay{7, 0, 0, 1440, 900, 0, 25, 1440, 875};

TEST(ReserveRules, OnlyWindowsFillingTheWorkAreaFromItsTopAreUnderTheStrip) {
  struct Case {
    Rect win;
    bool under;
    const char* why;
  };
  const Case cases[] = {
      {{0, 25, 1440, 875}, true, "fills the work area"},
      {{0, 31, 1440, 860}, true, "6 below the top"},
      {{0, 19, 1440, 860}, true, "6 above the top"},
      {{0, 32, 1440, 860}, false, "7 below the top"},
      {{0, 40, 1440, 860}, false, "15 below the top"},
      {{0, 61, 1440, 839}, false, "already pushed"},
      {{0, 0, 1440, 898}, false, "as tall as the display less 2: full screen"},
      {{0, 0, 1440, 897}, false, "more than 6 above the top"},
      {{0, 25, 1300, 875}, false, "1300 is less than 92 % of 1440"},
      {{0, 25, 1325, 875}, true, "1325 is at least 92 %"},
      {{0, 25, 1440, 769}, false, "769 is less than 88 % of 875"},
      {{0, 25, 1440, 770}, true, "770 is 88 %"},
  };
  for (const Case& c : cases) EXPECT_EQ(under_strip(c.win, kDisplay, 36), c.under) << c.why;
  // A strip thinner than the top tolerance lets nothing through that starts at its bottom.
  EXPECT_FALSE(under_strip({0, 29, 1440, 860}, kDisplay, 4));
}

TEST(ReserveRules, ThePushTargetStartsBelowTheStripAndKeepsTheBottom) {
  PushTarget t = push_target(kDisplay, 36);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 61);
  EXPECT_EQ(t.w, 1440);
  EXPECT_EQ(t.h, 839);
  EXPECT_EQ(shortest(25), "25");
  EXPECT_EQ(shortest(37.5), "37.5");
  EXPECT_EQ(shortest(-280), "-280");
  EXPECT_EQ(shortest(0), "0");
}

TEST(ReserveRules, ABarIsOnTheDisplayBelowItsTopMiddleAndDockedWithin12) {
  const std::vector<ScreenInfo> two{kDisplay, {9, 1440, 0, 1920, 1080, 1440, 0, 1920, 1080}};
  // The middle of the top edge decides, 2 below it: a bar straddling both is on the right one.
  EXPECT_EQ(display_of_bar(two, {1000, 25, 900, 36})->id, 9u);
  EXPECT_EQ(display_of_bar(two, {1000, 25, 880, 36})->id, 9u) << "x 1440 is the right one's";
  EXPECT_EQ(display_of_bar(two, {1000, 25, 870, 36})->id, 7u);
  EXPECT_EQ(display_of_bar(two, {0, -2, 900, 36})->id, 7u) << "the probe is on row 0";
  EXPECT_EQ(display_of_bar(two, {0, -3, 900, 36}), nullptr);
  EXPECT_TRUE(docked({0, 37, 900, 36}, kDisplay));
  EXPECT_TRUE(docked({0, 13, 900, 36}, kDisplay));
  EXPECT_FALSE(docked({0, 38, 900, 36}, kDisplay));
  EXPECT_EQ(top_gap({0, 40, 900, 36}, kDisplay), 15);
}

TEST(ReserveRules, AWindowThatKeepsUndoingThePushGetsThreePushesThenWaits30Seconds) {
  using V = Throttle::Verdict;
  Throttle t;
  const auto t0 = Clock::time_point{} + 1000s;
  EXPECT_EQ(t.admit(5, t0), V::push);
  EXPECT_EQ(t.admit(5, t0 + 350ms), V::push);
  EXPECT_EQ(t.admit(5, t0 + 700ms), V::push_and_warn);
  EXPECT_EQ(t.admit(5, t0 + 1050ms), V::skip);
  EXPECT_EQ(t.admit(5, t0 + 29999ms), V::skip);
  EXPECT_EQ(t.admit(6, t0 + 29999ms), V::push) << "each window has its own count";
  EXPECT_EQ(t.admit(Throttle::key(5, 1234), t0 + 29999ms), V::push)
      << "the id of a window that is gone, handed to another client";
  // At 30 s after the burst began, a new burst.
  EXPECT_EQ(t.admit(5, t0 + 30s), V::push);
  EXPECT_EQ(t.admit(5, t0 + 30s + 350ms), V::push);
  EXPECT_EQ(t.admit(5, t0 + 30s + 700ms), V::push_and_warn);
}

TEST(ReserveRules, PushesFurtherApartThanTheBurstWindowNeverAddUp) {
  using V = Throttle::Verdict;
  Throttle t;
  const auto t0 = Clock::time_point{} + 1000s;
  EXPECT_EQ(t.admit(5, t0), V::push);
  EXPECT_EQ(t.admit(5, t0 + 4s), V::push) << "4 s is still the same burst";
  EXPECT_EQ(t.admit(5, t0 + 8001ms), V::push) << "a new burst: the count starts again at 1";
  EXPECT_EQ(t.admit(5, t0 + 8002ms), V::push);
  EXPECT_EQ(t.admit(5, t0 + 8003ms), V::push_and_warn);
  // Entries whose burst began 60 s ago are forgotten.
  EXPECT_EQ(t.admit(6, t0 + 8003ms + 60s), V::push);
  EXPECT_EQ(t.size(), 1u);
  t.expire(t0 + 8003ms + 120s);
  EXPECT_EQ(t.size(), 0u);
}

// The watcher's ticks as they come for a program that unmaps its window in answer to a push and
// maps it again at the top: the window is missing from every other snapshot, and each tick that
// sees it asks the throttle. The back-off holds across the gaps; only 60 s forget a window.
TEST(ReserveRules, AWindowMissingFromSomeSnapshotsKeepsItsBackOff) {
  using V = Throttle::Verdict;
  struct Tick {
    std::chrono::milliseconds at;
    bool on_screen;
    V expected = V::skip;  // when on screen
  };
  const std::vector<Tick> ticks = {
      {0ms, true, V::push},
      {350ms, false},
      {700ms, true, V::push},
      {1050ms, false},
      {1400ms, true, V::push_and_warn},
      {1750ms, false},
      {2100ms, true, V::skip},
      {2450ms, false},
      {15s, true, V::skip},
      {29650ms, false},
      {29999ms, true, V::skip},
      {30s, true, V::push},  // 30 s after the burst began: a new burst
      {30350ms, false},
      {30700ms, true, V::push},
      {31050ms, false},
      {31400ms, true, V::push_and_warn},
      {50s, false},
      {59s, true, V::skip},
  };
  Throttle t;
  const auto t0 = Clock::time_point{} + 1000s;
  const auto window = Throttle::key(0x2a00007, 4242);
  for (const Tick& tick : ticks) {
    t.expire(t0 + tick.at);
    if (tick.on_screen) {
      EXPECT_EQ(t.admit(window, t0 + tick.at), tick.expected) << tick.at.count() << " ms";
    }
  }
  EXPECT_EQ(t.size(), 1u);
  // Gone for good: its entry goes 60 s after its last burst began, and not before.
  t.expire(t0 + 30s + 59999ms);
  EXPECT_EQ(t.size(), 1u);
  t.expire(t0 + 90s);
  EXPECT_EQ(t.size(), 0u);
}

}  // namespace
}  // namespace lumbrex::platform::reserve
