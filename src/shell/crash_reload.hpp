#pragma once
// When a page's web process dies, the page is loaded again: at once after an occasional crash,
// later and later while crashes keep coming (a page that crashes as it loads would otherwise
// spin a core forever). Crashes are counted over a sliding window, never for the whole run, so
// a bar that crashed a few times in a long day still comes back the next time. Pure.
#include <chrono>
#include <deque>

namespace lumbrex::shell {

struct CrashReloads {
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kWindow = std::chrono::seconds(60);
  static constexpr int kCalmCrashes = 3;  // crashes within the window that reload at once
  static constexpr Clock::duration kFirstDelay = std::chrono::seconds(1);
  static constexpr Clock::duration kMaxDelay = std::chrono::seconds(60);

  struct Decision {
    Clock::duration delay{};
    int crashes_in_window = 0;
    bool loop = false;  // more than kCalmCrashes within the window
  };

  // Records a crash at now and says when to reload.
  Decision on_crash(Clock::time_point now);

 private:
  std::deque<Clock::time_point> recent_;
};

}  // namespace lumbrex::shell
