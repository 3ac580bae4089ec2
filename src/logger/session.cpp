#include "logger/session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "logger/format.hpp"
#include "logger/paths.hpp"

namespace lumbrex::logger {
namespace {

// Computed once at install time: a crashing process must not allocate to find its log folder.
char g_data_dir[4096];
char g_log_dir[4096];

void write_panic_text(const std::string& text) {
  // Recreate the folders if they were deleted; both calls are async-signal-safe.
  ::mkdir(g_data_dir, 0777);
  ::mkdir(g_log_dir, 0777);
  Stamped s = stamp(Clock::now(), "PANIC", text);
  std::string path = std::string(g_log_dir) + "/" + day_file_name(s.day);
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  s.line.push_back('\n');
  ssize_t ignored = ::write(fd, s.line.data(), s.line.size());
  (void)ignored;
  ::close(fd);
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void on_fatal_signal(int sig) {
  const char* name = sigabbrev_np(sig);
  write_panic_text(std::string("at signal:") + std::to_string(sig) + ": fatal signal SIG" +
                   (name ? name : "?"));
  // Default action: the core dump and exit status stay what the system would give.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

[[noreturn]] void on_terminate() {
  std::string payload = "(non-string panic payload)";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      payload = ex.what();
    } catch (const std::string& s) {
      payload = s;
    } catch (const char* s) {
      payload = s;
    } catch (...) {
    }
  }
  write_panic_text("at uncaught exception:0: " + payload);
  ::signal(SIGABRT, SIG_DFL);  // this line already says why; the abort needs no second one
  std::abort();
}

void copy_path(char* dst, std::size_t cap, const std::filesystem::path& p) {
  std::strncpy(dst, p.c_str(), cap - 1);
  dst[cap - 1] = '\0';
}

}  // namespace

void install_panic_hook() {
  copy_path(g_data_dir, sizeof g_data_dir, data_dir());
  copy_path(g_log_dir, sizeof g_log_dir, log_dir());

  // A stack overflow must still be able to run the handler.
  static char alt_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  sigaltstack(&ss, nullptr);

  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
  std::set_terminate(on_terminate);
}

void write_panic_line(const char* file, int line, const char* message) {
  write_panic_text(std::string("at ") + file + ":" + std::to_string(line) + ": " + message);
}

void prune(unsigned days) {
  namespace fs = std::filesystem;
  const auto cutoff = cutoff_day(Clock::now(), days);
  std::error_code ec;
  fs::directory_iterator it(log_dir(), ec), end;
  if (ec) return;
  for (; it != end; it.increment(ec)) {
    if (ec) return;
    auto day = day_of_file_name(it->path().filename().string());
    if (day && std::chrono::sys_days(*day) < std::chrono::sys_days(cutoff)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

namespace {
std::filesystem::path marker() { return data_dir() / "session_active"; }
}  // namespace

bool session_begin() {
  std::error_code ec;
  bool existed = std::filesystem::exists(marker(), ec) && !ec;
  int fd = ::open(marker().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ssize_t ignored = ::write(fd, "1", 1);
    (void)ignored;
    ::close(fd);
  }
  return !existed;
}

void session_clean_exit() {
  std::error_code ignored;
  std::filesystem::remove(marker(), ignored);
}

}  // namespace lumbrex::logger
