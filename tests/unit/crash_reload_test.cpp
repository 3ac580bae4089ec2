#include "shell/crash_reload.hpp"

#include <gtest/gtest.h>

namespace lumbrex::shell {
namespace {
using namespace std::chrono_literals;

TEST(CrashReloads, OccasionalCrashesReloadAtOnceForTheWholeRun) {
  CrashReloads c;
  auto t = CrashReloads::Clock::time_point{} + 1h;
  // Twenty crashes a few minutes apart: each one is the only one in its window.
  for (int i = 0; i < 20; ++i, t += 5min) {
    auto d = c.on_crash(t);
    EXPECT_EQ(d.delay, 0s) << i;
    EXPECT_FALSE(d.loop) << i;
  }
}

TEST(CrashReloads, ALoopBacksOffAndCalmsDownAfterTheWindow) {
  CrashReloads c;
  auto t = CrashReloads::Clock::time_point{} + 1h;
  const std::chrono::seconds expected[] = {0s, 0s, 0s, 1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
  for (auto delay : expected) {
    auto d = c.on_crash(t);
    EXPECT_EQ(d.delay, delay);
    EXPECT_EQ(d.loop, delay > 0s);
    t += 100ms;
  }
  // A minute without crashes: the next one is an occasional crash again.
  auto d = c.on_crash(t + 61s);
  EXPECT_EQ(d.delay, 0s);
  EXPECT_EQ(d.crashes_in_window, 1);
}

}  // namespace
}  // namespace lumbrex::shell
