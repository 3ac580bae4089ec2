#include "commands/system_load.hpp"

#include <gtest/gtest.h>

namespace lumbrex::commands {
namespace {

TEST(SystemLoad, CpuPercentIsTheBusyShareBetweenTwoSamples) {
  auto a = parse_cpu_times("cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 1 2 3 4\n");
  auto b = parse_cpu_times("cpu  150 0 150 750 150 0 0 0 0 0\n");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->total, 1000u);
  EXPECT_EQ(a->busy, 200u);  // idle and iowait are not busy
  EXPECT_DOUBLE_EQ(cpu_percent(*a, *b), 50.0);
  EXPECT_DOUBLE_EQ(cpu_percent(*b, *b), 0.0);
  EXPECT_FALSE(parse_cpu_times("intr 1 2 3"));
  EXPECT_FALSE(parse_cpu_times("cpu  1 2"));
}

TEST(SystemLoad, MemoryAndUptime) {
  EXPECT_DOUBLE_EQ(
      *parse_mem_percent("MemTotal:  1000 kB\nMemFree: 10 kB\nMemAvailable:   250 kB\n"), 75.0);
  EXPECT_FALSE(parse_mem_percent("MemTotal: 1000 kB\n"));
  EXPECT_FALSE(parse_mem_percent("MemTotal: 0 kB\nMemAvailable: 0 kB\n"));
  EXPECT_EQ(*parse_uptime("12345.99 4000.00\n"), 12345);
  EXPECT_FALSE(parse_uptime("garbage"));
}

}  // namespace
}  // namespace lumbrex::commands
