#include "logger/crash_hook.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "logger/format.hpp"
#include "logger/log.hpp"
#include "logger/paths.hpp"

namespace lumbrex::logger {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kPathMax = 4096;

char g_data_dir[kPathMax];
char g_log_dir[kPathMax];
char g_signal_text[NSIG][64];  // "at signal:11: fatal signal SIGSEGV", made at install time

// A bounded line buffer that never allocates.
class Line {
 public:
  Line& add(const char* s) {
    while (s && *s && used_ < sizeof buf_ - 1) buf_[used_++] = *s++;
    return *this;
  }
  Line& add(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && used_ < sizeof buf_ - 1; ++i) buf_[used_++] = s[i];
    return *this;
  }
  Line& add_number(long n) {
    char digits[24];
    int k = 0;
    unsigned long u = n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do digits[k++] = static_cast<char>('0' + u % 10);
    while ((u /= 10) != 0 && k < 23);
    if (n < 0) add("-");
    while (k > 0) add(&digits[--k], 1);
    return *this;
  }
  const char* c_str() {
    buf_[used_] = '\0';
    return buf_;
  }
  std::size_t size() const { return used_; }

 private:
  char buf_[kPathMax + 256];
  std::size_t used_ = 0;
};

// Async-signal-safe from here to the end of write_panic_text.
void write_panic_text(const char* text, const char* more = nullptr) {
  // Recreate the folders if they were deleted while the program ran.
  ::mkdir(g_data_dir, 0777);
  ::mkdir(g_log_dir, 0777);
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  FixedStamp st =
      fixed_stamp(std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000, last_utc_offset());
  Line path;
  path.add(g_log_dir).add("/lumbrex-").add(st.day, sizeof st.day - 1).add(".log");
  Line line;
  line.add(st.time, sizeof st.time - 1).add(" [PANIC] ").add(text).add(more).add("\n");
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const char* p = line.c_str();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void on_fatal_signal(int sig) {
  write_panic_text(sig > 0 && sig < NSIG ? g_signal_text[sig] : "at signal: fatal signal");
  // Default action: the core dump and exit status stay what the system would give.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

[[noreturn]] void on_terminate() {
  // Not a signal handler, but the heap may be what failed: the text is written as it stands.
  const char* payload = "(non-string panic payload)";
  std::string owned;
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      payload = ex.what();
    } catch (const std::string& s) {
      owned = s;
      payload = owned.c_str();
    } catch (const char* s) {
      payload = s;
    } catch (...) {
    }
  }
  write_panic_text("at uncaught exception:0: ", payload);
  ::signal(SIGABRT, SIG_DFL);  // this line already says why; the abort needs no second one
  std::abort();
}

void copy_path(char* dst, const std::filesystem::path& p) {
  std::strncpy(dst, p.c_str(), kPathMax - 1);
  dst[kPathMax - 1] = '\0';
}

void install_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
}

struct SignalStack {
  void* memory = nullptr;
  std::size_t size = 0;
  ~SignalStack() {
    if (!memory) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    ::munmap(memory, size);
  }
};
thread_local SignalStack t_signal_stack;

}  // namespace

void ensure_signal_stack() {
  SignalStack& s = t_signal_stack;
  if (s.memory) return;
  const std::size_t size = 64 * 1024;
  void* memory =
      ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t ss{};
  ss.ss_sp = memory;
  ss.ss_size = size;
  if (sigaltstack(&ss, nullptr) != 0) {
    ::munmap(memory, size);
    return;
  }
  s.memory = memory;
  s.size = size;
}

void install_panic_hook() {
  copy_path(g_data_dir, data_dir());
  copy_path(g_log_dir, log_dir());
  refresh_utc_offset();
  for (int sig : kFatalSignals) {
    const char* name = sigabbrev_np(sig);
    std::string text =
        "at signal:" + std::to_string(sig) + ": fatal signal SIG" + (name ? name : "?");
    std::strncpy(g_signal_text[sig], text.c_str(), sizeof g_signal_text[sig] - 1);
  }
  ensure_signal_stack();
  install_handlers();
  std::set_terminate(on_terminate);
}

void reclaim_crash_handlers(const char* moment) {
  bool replaced = false;
  for (int sig : kFatalSignals) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0) continue;
    bool ours = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == on_fatal_signal;
    replaced = replaced || !ours;
  }
  if (!replaced) return;
  install_handlers();
  log_line("INFO", std::string("crash handlers taken back after ") + moment);
}

void write_panic_line(const char* file, int line, const char* message) {
  Line text;
  text.add("at ").add(file).add(":").add_number(line).add(": ");
  write_panic_text(text.c_str(), message);
}

}  // namespace lumbrex::logger
