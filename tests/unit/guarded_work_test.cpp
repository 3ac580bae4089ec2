// Exceptions that escape a command's work, a pool thread or a main-loop callback must become
// an answer or a log line; before, any of them ended the program with every bar in it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "commands/dispatcher.hpp"
#include "runtime/main_thread.hpp"
#include "runtime/task_pool.hpp"
#include "wait.hpp"

namespace lumbrex {
namespace {
using namespace std::chrono_literals;

TEST(GuardedWork, ACommandThatThrowsAnswersWithTheShellsErrorText) {
  struct Case {
    std::function<Result<commands::Value>()> work;
    const char* error;
  } cases[] = {
      {[]() -> Result<commands::Value> { throw std::runtime_error("bad rect"); },
       "internal error in `attach_below`: bad rect"},
      {[]() -> Result<commands::Value> { throw 7; }, "internal error in `attach_below`"},
  };
  for (const auto& c : cases) {
    auto r = commands::run_guarded("attach_below", c.work);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  }
  auto fine =
      commands::run_guarded("app_version", [] { return Result<commands::Value>("0.1.80"); });
  EXPECT_EQ(*fine, "0.1.80");
}

TEST(GuardedWork, PoolThreadsAndPostedWorkSurviveExceptions) {
  runtime::mark_main_thread();
  runtime::set_main_app_ready();
  std::atomic<int> done{0};
  runtime::run_task([] { throw std::runtime_error("pool"); });
  runtime::queue_on_main([] { throw std::logic_error("main"); });
  runtime::run_task([&] { ++done; });
  runtime::queue_on_main([&] { ++done; });
  EXPECT_TRUE(testing::wait_until([&] { return done == 2; }));

  // A task run on the main thread for a worker hands its exception back to that worker.
  std::atomic<bool> caught{false};
  std::thread worker([&] {
    try {
      runtime::run_on_main_blocking<int>([]() -> int { throw std::runtime_error("posted"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
  });
  EXPECT_TRUE(testing::wait_until([&] { return caught.load(); }));
  worker.join();
}

}  // namespace
}  // namespace lumbrex
