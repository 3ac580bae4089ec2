#pragma once
// The arithmetic of the top-area reservation: which display a bar is on, whether it is docked,
// which foreign windows lie under the reserved strip, where they go, and how often one window
// may be pushed. Pure: the watcher reads the windows and screens elsewhere.
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/screen_geometry.hpp"
#include "platform/types.hpp"

namespace lumbrex::platform::reserve {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kTickPeriod{350};
inline constexpr double kDockedTolerance = 12;  // bar top to work-area top
inline constexpr double kBarProbe = 2;          // below the bar's top edge
inline constexpr int kRequestThickness = 36;    // a bar's height
inline constexpr double kTopTolerance = 6;      // foreign window top to work-area top
inline constexpr double kFullScreenMargin = 2;
inline constexpr double kWidthShare = 0.92;
inline constexpr double kHeightShare = 0.88;
inline constexpr std::chrono::milliseconds kSettleTime{20};
inline constexpr double kHeightTolerance = 2;
inline constexpr int kShrinkStep = 40;
inline constexpr std::chrono::seconds kBurstWindow{4};
inline constexpr int kBurstLimit = 3;
inline constexpr std::chrono::seconds kBackOff{30};
inline constexpr std::chrono::seconds kThrottleExpiry{60};

// The display holding (x + w / 2, y + 2) of the bar; null when none does.
const ScreenInfo* display_of_bar(const std::vector<ScreenInfo>& screens, const Rect& bar);
// The display holding the window's centre; null when none does.
const ScreenInfo* display_of_window(const std::vector<ScreenInfo>& screens, const Rect& win);

double top_gap(const Rect& bar, const ScreenInfo& d);  // |bar y - work_y|
bool docked(const Rect& bar, const ScreenInfo& d);

// A foreign window that fills the display's work area from its very top, under a strip of
// this thickness, and is not full screen.
bool under_strip(const Rect& win, const ScreenInfo& d, double thick);

struct PushTarget {
  double x = 0, y = 0, w = 0, h = 0;
};
PushTarget push_target(const ScreenInfo& d, double thick);

// Shortest text that reads back as the same value: 25, 37.5.
std::string shortest(double v);
// What a push is logged with after "clamp win=N", the same on every desktop:
// " display=D → (x,y,w,h)".
std::string pushed_text(std::uint32_t display, const PushTarget& to);

// How often one foreign window is pushed: an application that undoes every push gets three
// pushes within a burst, then is left alone until the back-off has passed.
class Throttle {
 public:
  enum class Verdict { skip, push, push_and_warn };
  // A window is known by its id together with its owner's pid: X hands a destroyed window's id
  // to the next client, whose window must not inherit the back-off.
  static std::uint64_t key(std::uint32_t window, std::uint32_t pid);
  Verdict admit(std::uint64_t window, Clock::time_point now);
  // Forgets the windows whose burst began kThrottleExpiry ago or earlier. A window that is gone
  // from the screen keeps its entry until then: an application that unmaps and maps its window
  // again in answer to a push must not start a fresh burst every time.
  void expire(Clock::time_point now);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Clock::time_point start;
    int count = 0;
  };
  std::unordered_map<std::uint64_t, Entry> entries_;
};

}  // namespace lumbrex::platform::reserve
