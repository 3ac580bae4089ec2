#include "runtime/latest_lane.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace lumbrex::runtime {
namespace {

// A worker that runs jobs only when the test says so, one at a time.
struct ManualRunner {
  std::deque<std::function<void()>> queued;
  std::size_t most_queued = 0;
  void operator()(std::function<void()> job) {
    queued.push_back(std::move(job));
    most_queued = std::max(most_queued, queued.size());
  }
  void run_one() {
    auto job = std::move(queued.front());
    queued.pop_front();
    job();
  }
};

TEST(LatestLanes, ADragOfFiftyRequestsRunsTheFirstAndTheNewestAndAnswersEveryOne) {
  ManualRunner runner;
  LatestLanes<int> lanes([&](std::function<void()> job) { runner(std::move(job)); });
  std::vector<int> ran, answers(50, -1);
  for (int i = 0; i < 50; ++i)
    lanes.submit(
        "bar-a", [&ran, i] { return ran.push_back(i), i; },
        [&answers, i](const int& outcome) { answers[i] = outcome; });
  EXPECT_EQ(runner.queued.size(), 1u);  // the first; the other 49 came down to one waiting
  runner.run_one();
  ASSERT_EQ(runner.queued.size(), 1u);
  runner.run_one();
  EXPECT_TRUE(runner.queued.empty());
  EXPECT_EQ(ran, (std::vector<int>{0, 49}));
  EXPECT_EQ(answers[0], 0);
  for (int i = 1; i < 50; ++i) EXPECT_EQ(answers[i], 49) << i;
  EXPECT_EQ(lanes.replaced(), 48u);
  EXPECT_EQ(runner.most_queued, 1u);
}

TEST(LatestLanes, LanesAreIndependentAndAnIdleLaneStartsAtOnce) {
  ManualRunner runner;
  LatestLanes<int> lanes([&](std::function<void()> job) { runner(std::move(job)); });
  int a = 0, b = 0;
  lanes.submit(
      "main", [] { return 1; }, [&](const int& v) { a = v; });
  lanes.submit(
      "bar-b", [] { return 2; }, [&](const int& v) { b = v; });
  EXPECT_EQ(runner.queued.size(), 2u);
  runner.run_one();
  runner.run_one();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  lanes.submit(
      "main", [] { return 3; }, [&](const int& v) { a = v; });
  ASSERT_EQ(runner.queued.size(), 1u);
  runner.run_one();
  EXPECT_EQ(a, 3);
}

}  // namespace
}  // namespace lumbrex::runtime
