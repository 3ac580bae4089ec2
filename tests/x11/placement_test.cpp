#include "platform/placement.hpp"

#include <memory>

#include "platform/original_place.hpp"
#include "platform/windows.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/window_ops.hpp"
#include "x11_fixture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {

using platform::Rect;

constexpr const char* kNoControl = "대상 창을 제어할 수 없습니다(손쉬운 사용 권한을 확인하세요)";
constexpr const char* kGone = "대상 창이 이미 닫혔습니다";

// A 1920 x 1080 display with a dock along the bottom that ends the work area at 1000, and a
// bar at (100, 25, 900, 36).
class Placement : public X11Test {
 protected:
  static void SetUpTestSuite() {
    X11Test::SetUpTestSuite();
    dock_ = std::make_unique<TestWin>(std::vector<std::string>{
        "--title", "dock", "--type", "dock", "--undecorated", "--pos", "0,1000", "--size",
        "1920x80", "--strut", "0,0,0,80,0,0,0,0,0,0,0,1919"});
    bar_ = std::make_unique<TestWin>(bar_args(100, 25));
  }
  static void TearDownTestSuite() {
    bar_.reset();
    dock_.reset();
  }

  static std::vector<std::string> bar_args(int x, int y) {
    return {"--title",
            "bar",
            "--undecorated",
            "--state",
            "above",
            "--pos",
            std::to_string(x) + "," + std::to_string(y),
            "--size",
            "900x36"};
  }

  // Waits until the window manager shows the bar where it was asked to be.
  static ::testing::AssertionResult bar_at(const TestWin& bar, Rect where) {
    if (wait_until([&] { return platform::get_rect(bar.id()) == where; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the bar is at " << ::testing::PrintToString(platform::get_rect(bar.id()))
           << ", its frame at " << ::testing::PrintToString(Probe().frame_rect(bar.id()));
  }

  static Result<Rect> attach(const TestWin& bar, const TestWin& target, const std::string& mode,
                             const std::string& align = "left") {
    return off_main([&] { return platform::attach_below(bar.id(), target.id(), mode, align); });
  }

  // The reply, and the frame as the window manager itself has it, both equal to want.
  static void expect_placed(const Result<Rect>& reply, const TestWin& target, Rect want) {
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(*reply, want);
    Probe probe;
    EXPECT_EQ(probe.frame_rect(target.id()), want);
  }

  static std::unique_ptr<TestWin> dock_, bar_;
};
std::unique_ptr<TestWin> Placement::dock_, Placement::bar_;

TEST_F(Placement, FillReachesTheWorkAreaBottomBelowTheBar) {
  ASSERT_TRUE(bar_at(*bar_, {100, 25, 900, 36}));
  TestWin target({"--title", "filled", "--pos", "500,300", "--size", "400x300"});
  expect_placed(attach(*bar_, target, "fill"), target, {100, 59, 900, 941});
  EXPECT_TRUE(
      wait_for_log("place fill target_bottom=1000 actual=(x100 y59 w900 h941) bottom=1000"));
}

TEST_F(Placement, TheFirstPlacementsOwnPlaceIsKeptUntilTheWindowCloses) {
  ASSERT_TRUE(bar_at(*bar_, {100, 25, 900, 36}));
  auto target = std::make_unique<TestWin>(
      std::vector<std::string>{"--title", "undo", "--pos", "500,300", "--size", "400x300"});
  const auto own = platform::get_rect(target->id());
  ASSERT_TRUE(own);
  EXPECT_FALSE(platform::original_place(target->id()));
  EXPECT_FALSE(platform::put_back(target->id()).ok());

  // A second attach, from wherever the first left it, keeps the first place.
  ASSERT_TRUE(attach(*bar_, *target, "fill").ok());
  ASSERT_TRUE(attach(*bar_, *target, "keep", "center").ok());
  EXPECT_EQ(platform::original_place(target->id()), own);

  ASSERT_TRUE(platform::put_back(target->id()).ok());
  EXPECT_TRUE(wait_until([&] { return platform::get_rect(target->id()) == own; }))
      << "put back at " << platform::get_rect(target->id())->x;

  const std::int64_t id = target->id();
  target.reset();
  EXPECT_TRUE(wait_until([&] { return !platform::original_place(id); }));
}

// A client-side decorated window under a compositor: the shadow is part of its X window, and
// the frame that sits flush under the bar and spans it is the visible one.
TEST_F(Placement, TheVisibleFrameOfAShadowedWindowIsPlaced) {
  ASSERT_TRUE(bar_at(*bar_, {100, 25, 900, 36}));
  Probe probe;
  const Rect filled{100, 59, 900, 941};
  // No shadow below: openbox keeps a window's X rectangle off the dock's strut.
  TestWin csd({"--title", "shadowed", "--undecorated", "--pos", "500,300", "--size", "400x300",
               "--gtk-extents", "26,26,23,0"});
  ASSERT_TRUE(wait_until([&] {
    return probe.visible_frame(csd.id()) == Rect{526, 323, 348, 277};
  }));
  const auto own = platform::get_rect(csd.id());
  EXPECT_EQ(own, (Rect{526, 323, 348, 277}));

  auto reply = attach(*bar_, csd, "keep", "right");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, (Rect{652, 59, 348, 277}));
  EXPECT_EQ(probe.visible_frame(csd.id()), *reply);

  reply = attach(*bar_, csd, "fill");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, filled);
  EXPECT_EQ(probe.visible_frame(csd.id()), filled);
  // The X window itself reaches past the bar's edges by the shadow.
  EXPECT_EQ(probe.frame_rect(csd.id()), (Rect{74, 36, 952, 964}));

  // The shadow changes while attached (GTK drops it for a tiled window): following the bar
  // again puts the new visible frame in the same place.
  probe.set_cardinals(csd.id(), "_GTK_FRAME_EXTENTS", {0, 0, 0, 0});
  ASSERT_TRUE(wait_until([&] { return platform::get_rect(csd.id()) == Rect{74, 36, 952, 964}; }));
  auto followed =
      off_main([&] { return platform::follow_below(bar_->id(), csd.id(), "fill", "left"); });
  ASSERT_TRUE(followed.ok()) << followed.error();
  EXPECT_EQ(*followed, filled);
  EXPECT_EQ(probe.visible_frame(csd.id()), filled);

  probe.set_cardinals(csd.id(), "_GTK_FRAME_EXTENTS", {26, 26, 23, 0});
  ASSERT_TRUE(platform::put_back(csd.id()).ok());
  EXPECT_TRUE(wait_until([&] { return probe.visible_frame(csd.id()) == own; }))
      << "put back at " << ::testing::PrintToString(probe.visible_frame(csd.id()));
}

TEST_F(Placement, FillFallsBackTo800WhenNoMonitorIsUnderTheBar) {
  // Mostly off the left edge: the probe point below the bar's middle is at x = -350.
  TestWin bar(bar_args(100, 400));
  auto x = platform::x11();
  auto t = platform::find_window(*x, bar.id());
  ASSERT_TRUE(t);
  platform::set_frame(*x, *t, -800, 400, std::nullopt);
  ASSERT_TRUE(bar_at(bar, {-800, 400, 900, 36}));
  TestWin target({"--title", "fallback", "--pos", "500,300", "--size", "400x300"});
  expect_placed(attach(bar, target, "fill"), target, {-800, 434, 900, 800});
}

TEST_F(Placement, FillNeverGoesBelowTheMinimumHeight) {
  // The work area ends 50 below this bar, so the fill height would be 52.
  TestWin bar(bar_args(100, 914));
  ASSERT_TRUE(bar_at(bar, {100, 914, 900, 36}));
  TestWin target({"--title", "short", "--pos", "500,300", "--size", "400x300"});
  expect_placed(attach(bar, target, "fill"), target, {100, 948, 900, 120});

  // A window that cannot be that short overshoots; the read-back logs it and asks for 120,
  // never less.
  TestWin stiff(
      {"--title", "stiff", "--pos", "500,300", "--size", "400x300", "--min-size", "400x300"});
  auto reply = attach(bar, stiff, "fill");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->y, 948);
  EXPECT_GT(reply->h, 300);
  const std::string bottom = std::to_string(reply->y + reply->h);
  EXPECT_TRUE(wait_for_log("place fill clamp: " + bottom + " > 1068 -> h=120"));
}

TEST_F(Placement, ReadBackShortensAWindowThatGrewAfterBeingSized) {
  // Like a terminal that rounds its height up to whole lines once it has been resized. Its
  // bar is off the left edge, so the filled window ends at 859, well inside the screen, where
  // the window manager lets the grown window be.
  TestWin bar(bar_args(100, 400));
  auto x = platform::x11();
  auto t = platform::find_window(*x, bar.id());
  ASSERT_TRUE(t);
  platform::set_frame(*x, *t, -800, 25, std::nullopt);
  ASSERT_TRUE(bar_at(bar, {-800, 25, 900, 36}));
  TestWin target({"--title", "grower", "--pos", "500,300", "--size", "400x300", "--grow", "60"});
  expect_placed(attach(bar, target, "fill"), target, {-800, 59, 900, 800});
  const std::string log = log_text();
  EXPECT_NE(log.find("place fill target_bottom=859 actual=(x-800 y59 w900 h860) bottom=919"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("place fill clamp: 919 > 859 -> h=800"), std::string::npos) << log;
}

TEST_F(Placement, AWindowKeptSmallByItsMaximumSizeIsReportedAsItIs) {
  ASSERT_TRUE(bar_at(*bar_, {100, 25, 900, 36}));
  // The window manager holds the window to its hint, so it ends above the target bottom: the
  // read-back logs it and leaves it, and the reply is the size it really has.
  TestWin target(
      {"--title", "capped", "--pos", "500,300", "--size", "400x300", "--max-size", "800x500"});
  auto reply = attach(*bar_, target, "fill");
  ASSERT_TRUE(reply.ok()) << reply.error();
  Probe probe;
  EXPECT_EQ(probe.frame_rect(target.id()), *reply);
  EXPECT_EQ(reply->x, 100);
  EXPECT_EQ(reply->y, 59);
  EXPECT_LT(reply->w, 900);
  EXPECT_LT(reply->h, 941);
  const std::string log = log_text();
  EXPECT_NE(log.find("place fill target_bottom=1000 actual=(x100 y59 w" + std::to_string(reply->w) +
                     " h" + std::to_string(reply->h) + ") bottom=" + std::to_string(59 + reply->h)),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("place fill clamp"), std::string::npos) << log;
}

TEST_F(Placement, KeepAlignsWithoutResizing) {
  TestWin bar(bar_args(0, 0));
  ASSERT_TRUE(bar_at(bar, {0, 0, 900, 36}));
  struct Case {
    int width;
    const char* align;
    int x;
  };
  // Centring truncates toward zero: 901 and 903 leave -0.5 and -1.5.
  const Case cases[] = {{500, "left", 0},   {500, "center", 200}, {500, "right", 400},
                        {901, "center", 0}, {903, "center", -1},  {500, "Center", 0},
                        {500, "", 0}};
  for (const Case& c : cases) {
    TestWin target({"--title", "kept", "--undecorated", "--pos", "600,500", "--size",
                    std::to_string(c.width) + "x250"});
    expect_placed(attach(bar, target, "keep", c.align), target, {c.x, 34, c.width, 250});
  }
  // Only the exact word keeps the size.
  TestWin target({"--title", "capital", "--pos", "600,500", "--size", "400x300"});
  expect_placed(attach(bar, target, "Keep", "center"), target, {0, 34, 900, 966});
}

TEST_F(Placement, FollowMovesAMinimisedWindowWithoutRestoringItAndAttachRestoresIt) {
  ASSERT_TRUE(bar_at(*bar_, {100, 25, 900, 36}));
  TestWin target({"--title", "sleeper", "--pos", "500,300", "--size", "400x300"});
  Probe probe;
  auto minimised = [&] {
    // The frame is unmapped once the window manager's minimise animation is over.
    return probe.has_state(target.id(), "_NET_WM_STATE_HIDDEN") && !probe.viewable(target.id());
  };
  probe.minimize(target.id());
  ASSERT_TRUE(wait_until(minimised));
  auto followed =
      off_main([&] { return platform::follow_below(bar_->id(), target.id(), "fill", "left"); });
  ASSERT_TRUE(followed.ok()) << followed.error();
  EXPECT_EQ(*followed, (Rect{100, 59, 900, 941}));
  EXPECT_TRUE(wait_until(minimised));
  EXPECT_EQ(platform::get_rect(target.id()), (Rect{100, 59, 900, 941}));

  auto attached = attach(*bar_, target, "keep", "right");
  ASSERT_TRUE(attached.ok()) << attached.error();
  EXPECT_EQ(*attached, (Rect{100, 59, 900, 941}));
  EXPECT_TRUE(wait_until([&] {
    return probe.viewable(target.id()) && !probe.has_state(target.id(), "_NET_WM_STATE_HIDDEN") &&
           probe.frame_rect(target.id()) == Rect{100, 59, 900, 941};
  }));
}

TEST_F(Placement, MaximisedWindowIsReleasedToBePlaced) {
  ASSERT_TRUE(bar_at(*bar_, {100, 25, 900, 36}));
  TestWin target(
      {"--title", "big", "--pos", "500,300", "--size", "400x300", "--state", "maximized"});
  Probe probe;
  ASSERT_TRUE(
      wait_until([&] { return probe.has_state(target.id(), "_NET_WM_STATE_MAXIMIZED_VERT"); }));
  expect_placed(attach(*bar_, target, "fill"), target, {100, 59, 900, 941});
}

TEST_F(Placement, FailuresNameWhatCouldNotBeRead) {
  TestWin target({"--title", "target"});
  Probe probe;
  const std::int64_t gone = probe.unused_id();

  auto place = [](std::int64_t bar, std::int64_t target, bool attach) {
    return off_main([&] {
      return attach ? platform::attach_below(bar, target, "fill", "left")
                    : platform::follow_below(bar, target, "keep", "left");
    });
  };
  for (bool attach : {true, false}) {
    SCOPED_TRACE(attach ? "attach" : "follow");
    EXPECT_EQ(place(gone, target.id(), attach).error(), "failed to read controller rect");
    EXPECT_EQ(place(0, target.id(), attach).error(), "failed to read controller rect");
    EXPECT_EQ(place(bar_->id(), gone, attach).error(), kGone);
    // The root window exists, but it is no application's window.
    EXPECT_EQ(place(bar_->id(), probe.root(), attach).error(), kNoControl);
  }
  EXPECT_FALSE(platform::get_window_rect(gone).has_value());
  EXPECT_EQ(platform::get_window_rect(target.id()), probe.frame_rect(target.id()));
}

}  // namespace
}  // namespace lumbrex::testing
