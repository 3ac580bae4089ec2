#include "logger/session.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "logger/format.hpp"
#include "temp_home.hpp"

namespace lumbrex::logger {
namespace {

// Runs crash in a child that has the hook installed; returns how the child ended and the text
// of today's log file afterwards.
std::pair<int, std::string> crash_child(const testing::TempHome& home,
                                        const std::function<void()>& crash) {
  pid_t child = ::fork();
  if (child == 0) {
    // Keep the test output quiet: the default report still goes to standard error.
    std::freopen("/dev/null", "w", stderr);
    install_panic_hook();
    // Out of the test framework's reach, as an exception escaping a thread of the program would be.
    std::thread(crash).join();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  auto day = stamp(Clock::now(), "", "").day;
  return {status, testing::read_file(home.log_dir() / day_file_name(day))};
}

TEST(PanicHook, CrashesLeaveAPanicLineAndKeepTheirDefaultEnd) {
  struct Case {
    const char* name;
    std::function<void()> crash;
    int signal;
    const char* text;
  } cases[] = {
      {"segfault", [] { ::raise(SIGSEGV); }, SIGSEGV, "[PANIC] at signal:11: fatal signal SIGSEGV"},
      {"exception", [] { throw std::runtime_error("boom"); }, SIGABRT,
       "[PANIC] at uncaught exception:0: boom"},
      {"non-text", [] { throw 42; }, SIGABRT,
       "[PANIC] at uncaught exception:0: (non-string panic payload)"},
  };
  for (const auto& c : cases) {
    testing::TempHome home;
    auto [status, log] = crash_child(home, c.crash);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    EXPECT_NE(log.find(c.text), std::string::npos) << c.name << ": " << log;
    // One line each: an exception's abort is not reported a second time as a signal.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
  }
}

TEST(PanicHook, ALogFolderDeletedAfterStartIsCreatedAgain) {
  testing::TempHome home;
  auto [status, log] = crash_child(home, [&] {
    std::filesystem::remove_all(home.data_dir());
    ::raise(SIGBUS);
  });
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_NE(log.find("[PANIC] at signal:7: fatal signal SIGBUS"), std::string::npos) << log;
}

}  // namespace
}  // namespace lumbrex::logger
