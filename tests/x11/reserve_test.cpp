#include "platform/reserve.hpp"

#include <algorithm>
#include <memory>

#include "platform/screens.hpp"
#include "platform/windows.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/reserve_push.hpp"
#include "platform/x11/window_ops.hpp"
#include "top_panel.hpp"
#include "x11_fixture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {

using platform::Rect;
using platform::ScreenInfo;

std::string frame_args(const Rect& r) { return std::to_string(r.x) + "," + std::to_string(r.y); }
std::string size_args(const Rect& r) { return std::to_string(r.w) + "x" + std::to_string(r.h); }

// The display of the examples: a 1440 x 900 monitor with a 25-pixel panel along its top, so
// its work area is (0, 25, 1440, 875); and a 480 x 1080 monitor to its right without a panel.
class Reserve : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    desktop_ = std::make_unique<TopPanelDesktop>(1440);
    ASSERT_TRUE(desktop_->ok());
    // The watcher reads the screens through their 2-second cache.
    ASSERT_TRUE(wait_until(
        [&] {
          auto s = platform::screens();
          if (s.size() != 2 || s[0].w != 1440 || s[0].work_y != 25) return false;
          left_ = s[0], right_ = s[1];
          return true;
        },
        5s));
  }
  // The reservations live as long as the process: once the test's bars are gone, a tick drops
  // what they held, so that a later test whose bar gets a reused X id starts with none.
  void TearDown() override {
    desktop_.reset();
    EXPECT_TRUE(wait_until([&] {
      return std::none_of(bars_.begin(), bars_.end(),
                          [&](std::int64_t id) { return probe_.exists(id); });
    }));
    platform::watch_tick();
    for (std::int64_t id : bars_) EXPECT_FALSE(platform::watching(id)) << "bar " << id;
  }

  // A bar of another process, kept above like ours.
  TestWin bar_at(const Rect& r) {
    TestWin bar({"--title", "bar", "--undecorated", "--state", "above", "--pos", frame_args(r),
                 "--size", size_args(r)});
    if (bar.ok()) bars_.push_back(bar.id());
    return bar;
  }
  static TestWin window_at(const Rect& r, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--title",     "foreign", "--undecorated", "--pos",
                                  frame_args(r), "--size",  size_args(r)};
    args.insert(args.end(), extra.begin(), extra.end());
    return TestWin(args);
  }
  bool framed(const TestWin& w, const Rect& r) {
    return wait_until([&] { return probe_.frame_rect(w.id()) == r; });
  }
  static std::size_t count(const std::string& text) {
    std::string log = log_text();
    std::size_t n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  static std::string push_line(const TestWin& w, const ScreenInfo& d) {
    return "clamp win=" + std::to_string(w.id()) + " display=" + std::to_string(d.id) + " → (";
  }

  std::unique_ptr<TopPanelDesktop> desktop_;
  ScreenInfo left_, right_;
  Probe probe_;
  std::vector<std::int64_t> bars_;
};

TEST_F(Reserve, ADockedBarPushesOnlyWindowsThatFillTheWorkAreaFromItsTop) {
  TestWin bar = bar_at({0, 25, 900, 36});
  TestWin filled = window_at({0, 25, 1440, 875});
  TestWin lower = window_at({0, 40, 1440, 860});
  TestWin narrow = window_at({0, 25, 1300, 875});
  ASSERT_TRUE(framed(bar, {0, 25, 900, 36}) && framed(filled, {0, 25, 1440, 875}) &&
              framed(lower, {0, 40, 1440, 860}) && framed(narrow, {0, 25, 1300, 875}));

  platform::auto_reserve_if_docked(bar.id(), 36);
  const std::string ctrl = std::to_string(bar.id());
  EXPECT_TRUE(
      wait_for_log("reserve_if_docked ctrl=" + ctrl + " bar_top=25 work_top=25 diff=0 → reserve"));
  EXPECT_TRUE(wait_for_log("reserve top ctrl=" + ctrl + " display=" + std::to_string(left_.id) +
                           " thick=36 work_top=25"));

  platform::watch_tick();
  EXPECT_TRUE(framed(filled, {0, 61, 1440, 839}));
  EXPECT_TRUE(wait_for_log(push_line(filled, left_) + "0,61,1440,839)"));
  // A pushed window stays pushed: later ticks leave it, and the others, alone.
  platform::watch_tick();
  EXPECT_EQ(count(push_line(filled, left_)), 1u);
  EXPECT_EQ(probe_.frame_rect(lower.id()), (Rect{0, 40, 1440, 860}));
  EXPECT_EQ(probe_.frame_rect(narrow.id()), (Rect{0, 25, 1300, 875}));
  EXPECT_EQ(count("clamp win=" + std::to_string(lower.id())), 0u);
  EXPECT_EQ(count("clamp win=" + std::to_string(narrow.id())), 0u);
}

TEST_F(Reserve, ABarBelowTheTopIsWatchedAndReservedOnceItMovesUp) {
  TestWin bar = bar_at({0, 40, 900, 36});
  TestWin filled = window_at({0, 25, 1440, 875});
  ASSERT_TRUE(framed(bar, {0, 40, 900, 36}) && framed(filled, {0, 25, 1440, 875}));

  platform::auto_reserve_if_docked(bar.id(), 36);
  const std::string ctrl = std::to_string(bar.id());
  EXPECT_TRUE(
      wait_for_log("reserve_if_docked ctrl=" + ctrl + " bar_top=40 work_top=25 diff=15 → skip"));
  EXPECT_TRUE(platform::watching(bar.id()));
  platform::watch_tick();
  EXPECT_EQ(count("reserve top ctrl=" + ctrl), 0u);
  EXPECT_EQ(count(push_line(filled, left_)), 0u);

  probe_.move_resize(bar.id(), {0, 30, 900, 36});
  ASSERT_TRUE(framed(bar, {0, 30, 900, 36}));
  platform::watch_tick();
  EXPECT_TRUE(framed(filled, {0, 61, 1440, 839}));
  EXPECT_TRUE(wait_for_log(push_line(filled, left_) + "0,61,1440,839)"));
}

TEST_F(Reserve, ClosingADockedBarDropsItsReservation) {
  auto bar = std::make_unique<TestWin>(bar_at({0, 25, 900, 36}));
  ASSERT_TRUE(framed(*bar, {0, 25, 900, 36}));
  const std::int64_t id = bar->id();
  platform::reserve_top(id, 36);
  platform::watch_tick();
  bar.reset();
  ASSERT_TRUE(wait_until([&] { return !platform::get_rect(id); }));
  platform::watch_tick();
  EXPECT_TRUE(wait_for_log("reserve drop display=" + std::to_string(left_.id) +
                           " (도킹 해제/창 없음) ctrl=" + std::to_string(id)));
  EXPECT_FALSE(platform::watching(id));
}

TEST_F(Reserve, AWindowThatUndoesEveryPushIsPushedThreeTimesThenLeftAlone) {
  TestWin bar = bar_at({0, 25, 900, 36});
  const Rect full{0, 25, 1440, 875};
  TestWin stubborn = window_at(full, {"--undo-frame"});
  ASSERT_TRUE(framed(bar, {0, 25, 900, 36}) && framed(stubborn, full));
  platform::reserve_top(bar.id(), 36);

  // Each tick meets the window back where its application put it. A tick that catches the
  // window manager still carrying out the last push finds nothing to do, so ticks go on until
  // three pushes, well within one 4-second burst.
  const std::string pushed = push_line(stubborn, left_);
  const std::string warning =
      "clamp win=" + std::to_string(stubborn.id()) + ": 앱이 크기를 되돌림 → 30초 대기";
  ASSERT_TRUE(wait_until(
      [&] {
        if (!framed(stubborn, full)) return false;
        platform::watch_tick();
        return count(pushed) >= 3;
      },
      10s));
  EXPECT_EQ(count(pushed), 3u);
  EXPECT_EQ(count(warning), 1u);
  // Back-off: the window qualifies at every tick and is left alone.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(framed(stubborn, full));
    platform::watch_tick();
  }
  EXPECT_EQ(count(pushed), 3u);
  EXPECT_EQ(count(warning), 1u);
}

TEST_F(Reserve, EachMonitorIsReservedByItsOwnBar) {
  TestWin left_bar = bar_at({0, 25, 900, 36});
  TestWin right_bar = bar_at({1440, 0, 480, 36});
  TestWin on_left = window_at({0, 25, 1440, 875});
  TestWin on_right = window_at({1440, 0, 480, 1000});
  ASSERT_TRUE(framed(left_bar, {0, 25, 900, 36}) && framed(right_bar, {1440, 0, 480, 36}) &&
              framed(on_left, {0, 25, 1440, 875}) && framed(on_right, {1440, 0, 480, 1000}));
  platform::auto_reserve_if_docked(left_bar.id(), 36);
  platform::auto_reserve_if_docked(right_bar.id(), 36);
  EXPECT_TRUE(wait_for_log("reserve top ctrl=" + std::to_string(right_bar.id()) +
                           " display=" + std::to_string(right_.id) + " thick=36 work_top=0"));
  EXPECT_EQ(count("reserve remove"), 0u);

  platform::watch_tick();
  EXPECT_TRUE(framed(on_left, {0, 61, 1440, 839}));
  EXPECT_TRUE(framed(on_right, {1440, 36, 480, 1044}));
  EXPECT_TRUE(wait_for_log(push_line(on_right, right_) + "1440,36,480,1044)"));
}

TEST_F(Reserve, AMaximisedWindowIsReleasedAndPushed) {
  TestWin bar = bar_at({0, 25, 900, 36});
  TestWin maximised({"--title", "maximised", "--pos", "100,300", "--state", "maximized"});
  ASSERT_TRUE(framed(bar, {0, 25, 900, 36}));
  ASSERT_TRUE(framed(maximised, {0, 25, 1440, 875})) << "maximised within the left monitor";
  platform::reserve_top(bar.id(), 36);
  platform::watch_tick();
  EXPECT_TRUE(framed(maximised, {0, 61, 1440, 839}));
  EXPECT_FALSE(probe_.has_state(maximised.id(), "_NET_WM_STATE_MAXIMIZED_VERT"));
}

TEST_F(Reserve, AWindowThatVanishesMidPushIsNotPushed) {
  auto gone = std::make_unique<TestWin>(window_at({0, 25, 1440, 875}));
  ASSERT_TRUE(framed(*gone, {0, 25, 1440, 875}));
  auto x = platform::x11();
  ASSERT_TRUE(x);
  auto target = platform::find_window(*x, gone->id());
  ASSERT_TRUE(target);
  gone.reset();
  ASSERT_TRUE(wait_until([&] { return !probe_.exists(target->id); }));
  auto outcome = platform::reserve::push_down(*x, *target, {0, 61, 1440, 839});
  EXPECT_TRUE(outcome.gone);
  EXPECT_FALSE(x->broken());
}

}  // namespace
}  // namespace lumbrex::testing
