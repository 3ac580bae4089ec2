#include "shell/crash_reload.hpp"

#include <algorithm>

namespace lumbrex::shell {

CrashReloads::Decision CrashReloads::on_crash(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
  recent_.push_back(now);
  Decision d;
  d.crashes_in_window = static_cast<int>(recent_.size());
  if (d.crashes_in_window <= kCalmCrashes) return d;
  d.loop = true;
  // 1 s, 2 s, 4 s, … doubling with each crash past the calm ones, up to the cap.
  int doublings = std::min(d.crashes_in_window - kCalmCrashes - 1, 16);
  d.delay = std::min<Clock::duration>(kFirstDelay * (1 << doublings), kMaxDelay);
  return d;
}

}  // namespace lumbrex::shell
