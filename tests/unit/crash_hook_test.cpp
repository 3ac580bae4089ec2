#include "logger/crash_hook.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "logger/format.hpp"
#include "runtime/task_pool.hpp"
#include "temp_home.hpp"

// Under AddressSanitizer the allocator is the sanitizer's, and the test below means nothing.
#if defined(__SANITIZE_ADDRESS__)
#define LUMBREX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMBREX_ASAN 1
#endif
#endif

namespace lumbrex::logger {
namespace {
using namespace std::chrono_literals;

enum class Where { own_thread, main_thread, pool_thread };

struct Ending {
  bool hung = false;
  int status = 0;
  std::string log;
};

// Runs crash in a child that has the hook installed, and reports how the child ended (a child
// still alive after the deadline is killed and counts as hung) and today's log afterwards.
Ending crash_child(const testing::TempHome& home, const std::function<void()>& crash,
                   Where where = Where::own_thread, const std::filesystem::path& data_home = {}) {
  pid_t child = ::fork();
  if (child == 0) {
    // Keep the test output quiet: the default report still goes to standard error.
    std::freopen("/dev/null", "w", stderr);
    if (!data_home.empty()) ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    // A process that has had a second thread takes the allocator's locks from then on.
    std::thread([] {}).join();
    install_panic_hook();
    switch (where) {
      case Where::own_thread:
        // Out of the test framework's reach, as an exception escaping a thread of the program.
        std::thread([&] {
          ensure_signal_stack();
          crash();
        }).join();
        break;
      case Where::main_thread:
        crash();
        break;
      case Where::pool_thread:
        runtime::run_task(crash);
        ::pause();
        break;
    }
    ::_exit(0);
  }
  Ending e;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (::waitpid(child, &e.status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      e.hung = true;
      ::kill(child, SIGKILL);
      ::waitpid(child, &e.status, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  auto day = stamp(Clock::now(), "", "").day;
  auto logs = data_home.empty() ? home.log_dir() : data_home / "com.quendorlabs.lumbrex" / "logs";
  e.log = testing::read_file(logs / day_file_name(day));
  return e;
}

// Deep enough to use up any stack; the volatile keeps the frames from being folded away.
[[gnu::noinline]] int recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  volatile int stop = -1;
  if (depth == stop) return frame[0];
  return recurse(depth + 1) + frame[0];
}

void expect_one_line(const Ending& e, const char* what, int signal, const char* text) {
  ASSERT_FALSE(e.hung) << what << ": the crash froze the process; log: " << e.log;
  ASSERT_TRUE(WIFSIGNALED(e.status)) << what;
  EXPECT_EQ(WTERMSIG(e.status), signal) << what;
  EXPECT_NE(e.log.find(text), std::string::npos) << what << ": " << e.log;
  // One line each: an exception's abort is not reported a second time as a signal.
  EXPECT_EQ(std::count(e.log.begin(), e.log.end(), '\n'), 1) << what << ": " << e.log;
}

TEST(PanicHook, CrashesLeaveAPanicLineAndKeepTheirDefaultEnd) {
  struct Case {
    const char* name;
    std::function<void()> crash;
    Where where;
    int signal;
    const char* text;
  } cases[] = {
      {"segfault", [] { ::raise(SIGSEGV); }, Where::own_thread, SIGSEGV,
       "[PANIC] at signal:11: fatal signal SIGSEGV"},
      {"exception", [] { throw std::runtime_error("boom"); }, Where::own_thread, SIGABRT,
       "[PANIC] at uncaught exception:0: boom"},
      {"non-text", [] { throw 42; }, Where::own_thread, SIGABRT,
       "[PANIC] at uncaught exception:0: (non-string panic payload)"},
      {"stack overflow on the main thread", [] { recurse(0); }, Where::main_thread, SIGSEGV,
       "[PANIC] at signal:11: fatal signal SIGSEGV"},
      {"stack overflow on a pool thread", [] { recurse(0); }, Where::pool_thread, SIGSEGV,
       "[PANIC] at signal:11: fatal signal SIGSEGV"},
  };
  for (const auto& c : cases) {
    testing::TempHome home;
    expect_one_line(crash_child(home, c.crash, c.where), c.name, c.signal, c.text);
  }
}

#ifndef LUMBREX_ASAN
ssize_t crash_on_write(void*, const char*, std::size_t n) {
  ::raise(SIGSEGV);
  return static_cast<ssize_t>(n);
}

TEST(PanicHook, ACrashInsideTheAllocatorIsRecordedInsteadOfFreezingTheProgram) {
  // malloc_stats writes to stderr while it holds the allocator's lock, so a stream that crashes
  // when written to stands for heap corruption found inside malloc. A long log path makes any
  // path the handler might build too large for the lock-free per-thread caches.
  testing::TempHome home;
  std::filesystem::path deep = home.home();
  for (int i = 0; i < 5; ++i) deep /= std::string(250, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  auto e = crash_child(
      home,
      [] {
        cookie_io_functions_t io{nullptr, crash_on_write, nullptr, nullptr};
        FILE* crashing = fopencookie(nullptr, "w", io);
        std::setvbuf(crashing, nullptr, _IONBF, 0);
        stderr = crashing;
        malloc_stats();
      },
      Where::main_thread, deep);
  expect_one_line(e, "crash inside malloc", SIGSEGV, "[PANIC] at signal:11: fatal signal SIGSEGV");
}
#endif

TEST(PanicHook, ALogFolderDeletedAfterStartIsCreatedAgain) {
  testing::TempHome home;
  auto e = crash_child(home, [&] {
    std::filesystem::remove_all(home.data_dir());
    ::raise(SIGBUS);
  });
  EXPECT_TRUE(WIFSIGNALED(e.status));
  EXPECT_NE(e.log.find("[PANIC] at signal:7: fatal signal SIGBUS"), std::string::npos) << e.log;
}

}  // namespace
}  // namespace lumbrex::logger
