#pragma once
// The desktop of the docking tests: two monitors side by side, the left one `left_width` wide
// and 900 high under a 25-pixel panel, the right one filling the rest of the 1920 x 1080 screen
// without a panel. The monitors go with the returned object.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/screens.hpp"
#include "wait.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {

class TopPanelDesktop {
 public:
  explicit TopPanelDesktop(int left_width) {
    const std::string l = std::to_string(left_width), r = std::to_string(1920 - left_width);
    const std::string cmd = "(xrandr --setmonitor left " + l + "/381x900/238+0+0 screen && " +
                            "xrandr --setmonitor right " + r + "/127x1080/286+" + l +
                            "+0 none) >/dev/null";
    monitors_ = std::system(cmd.c_str()) == 0;
    panel_ = std::make_unique<TestWin>(std::vector<std::string>{
        "--title", "panel", "--type", "dock", "--undecorated", "--pos", "0,0", "--size", l + "x25",
        "--strut", "0,0,25,0,0,0,0,0,0," + std::to_string(left_width - 1) + ",0,0"});
  }
  // The next test starts on the plain screen: the monitors are one again and the program's copy
  // of them, which outlives the test, has forgotten this layout.
  ~TopPanelDesktop() {
    panel_.reset();
    std::system("(xrandr --delmonitor left; xrandr --delmonitor right) >/dev/null 2>&1");
    (void)wait_until([] {
      const auto plain = platform::screens_main();
      if (plain.size() != 1 || plain[0].work_y != 0) return false;
      platform::forget_screens();
      return platform::screens() == plain;
    });
  }
  TopPanelDesktop(const TopPanelDesktop&) = delete;
  TopPanelDesktop& operator=(const TopPanelDesktop&) = delete;

  // Also waits out the program's short-lived copy of the monitors, which may still hold the
  // previous test's layout.
  bool ok() const {
    return monitors_ && panel_->ok() &&
           wait_until([] { return platform::screens() == platform::screens_main(); }, 10s);
  }

 private:
  bool monitors_ = false;
  std::unique_ptr<TestWin> panel_;
};

}  // namespace lumbrex::testing
