// Monitors that come and go, on a virtual display split into two RandR monitors: a bar on the
// monitor that is removed moves onto the one that remains, with its attached window, and a docked
// bar docks again there with its strip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app_process.hpp"
#include "platform/below_geometry.hpp"
#include "screen_capture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::test {
namespace {

using nlohmann::json;
using platform::Rect;
using testing::Probe;
using testing::TestWin;

const std::string kBarTitle = "Lumbrex";

bool xrandr(const std::string& args) {
  return std::system(("xrandr " + args + " >/dev/null 2>&1").c_str()) == 0;
}

class Monitors : public ::testing::Test {
 protected:
  void SetUp() override {
    auto screen = screen_size();
    ASSERT_TRUE(screen);
    half_ = screen->width / 2;
    height_ = screen->height;
    const std::string size = std::to_string(half_) + "/254x" + std::to_string(height_) + "/286";
    ASSERT_TRUE(xrandr("--setmonitor left " + size + "+0+0 screen"));
    ASSERT_TRUE(xrandr("--setmonitor right " + size + "+" + std::to_string(half_) + "+0 none"));
    home_.write("registered.json",
                R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
  }
  void TearDown() override {
    if (HasFailure() && app_) print_run(*app_);
    app_.reset();
    xrandr("--delmonitor right");
    xrandr("--delmonitor left");
  }

  // Starts with the main bar at x on the right monitor and waits for it there, or only for the
  // bar when the script moves it at once.
  std::optional<XWindow> start(int x, int y, const std::string& script, bool stays = true) {
    home_.write("window-state.json", R"({"main": {"x": )" + std::to_string(half_ + x) +
                                         R"(, "y": )" + std::to_string(y) +
                                         R"(, "width": 700, "height": 36}})");
    app_ = std::make_unique<AppProcess>(home_);
    app_->set_eval_script(script);
    if (!app_->start() || !app_->wait_for_log("[main] bar ready")) return std::nullopt;
    return app_->wait_for_window(kBarTitle, [&](const XWindow& w) {
      return !stays || (w.x == half_ + x && w.y == y && w.width == 700 && w.height == 36);
    });
  }

  std::optional<XWindow> bar_at(const Rect& want) {
    return app_->wait_for_window(kBarTitle, [&](const XWindow& w) {
      return w.x == want.x && w.y == want.y && w.width == want.w && w.height == want.h;
    });
  }

  int half_ = 0, height_ = 0;
  TempHome home_;
  std::unique_ptr<AppProcess> app_;
  Probe probe_;
};

TEST_F(Monitors, ABarOnARemovedMonitorMovesOntoTheOtherWithItsAttachedWindow) {
  TestWin editor({"--title", "notes", "--pos", "200,500", "--size", "400x300"});
  ASSERT_TRUE(editor.ok());
  // Clicks the editor's tab as soon as it shows: the window is attached below the bar.
  auto bar = start(100, 300, R"JS(
    for (;;) {
      const tab = [...document.querySelectorAll('#tabs .tab')]
                      .find((t) => t.textContent.includes('notes'));
      if (tab) { tab.click(); break; }
      await new Promise((r) => setTimeout(r, 50));
    }
  )JS");
  ASSERT_TRUE(bar);
  const Rect attached = platform::fill_rect({bar->x, bar->y, 700, 36}, height_);
  ASSERT_TRUE(wait_until([&] { return probe_.frame_rect(editor.id()) == attached; }, 20s));

  // A monitor added moves nothing.
  ASSERT_TRUE(xrandr("--setmonitor extra 200/50x200/50+0+0 none"));
  ASSERT_TRUE(app_->wait_for_log("monitors changed: 2 → 3"));
  ASSERT_TRUE(xrandr("--delmonitor extra"));
  ASSERT_TRUE(app_->wait_for_log("monitors changed: 3 → 2"));
  EXPECT_TRUE(bar_at({half_ + 100, 300, 700, 36}));

  ASSERT_TRUE(xrandr("--delmonitor right"));
  const Rect moved{100, 300, 700, 36};
  EXPECT_TRUE(bar_at(moved)) << "the bar stayed on the monitor that is gone";
  const Rect followed = platform::fill_rect(moved, height_);
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(editor.id()) == followed; }, 20s))
      << "the attached window did not follow its bar: "
      << ::testing::PrintToString(probe_.frame_rect(editor.id()));
  (void)testing::capture_screen("monitor-removed");
}

TEST_F(Monitors, ADockedBarDocksAgainOnTheRemainingMonitorWithItsStrip) {
  auto bar = start(100, 300,
                   "report('docked', await lumbrex.invoke('dock_side', {mode: 'right'}));", false);
  ASSERT_TRUE(bar);
  const int quarter = half_ / 2;
  bar = bar_at({half_ + quarter, 0, half_ - quarter, 36});
  ASSERT_TRUE(bar) << "the bar never docked on the right monitor";
  ASSERT_TRUE(app_->wait_for_log("reserve top ctrl=" + std::to_string(bar->id) + " display="));

  ASSERT_TRUE(xrandr("--delmonitor right"));
  EXPECT_TRUE(bar_at({quarter, 0, half_ - quarter, 36}))
      << "the bar did not dock again on the left monitor";
  // Its strip moved along: a window opened over the remaining monitor's work area (a little
  // short of full screen) goes below it.
  TestWin filled({"--title", "filled", "--undecorated", "--pos", "0,0", "--size",
                  std::to_string(half_) + "x" + std::to_string(height_ - 40)});
  ASSERT_TRUE(filled.ok());
  const Rect below{0, 36, half_, height_ - 36};
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(filled.id()) == below; }, 20s))
      << "the filled window is at " << ::testing::PrintToString(probe_.frame_rect(filled.id()));
}

}  // namespace
}  // namespace lumbrex::test
