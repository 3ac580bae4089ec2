#include "x11_testwin.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "x11_fixture.hpp"
#include "x11_probe.hpp"

namespace lumbrex::testing {
namespace {

// Reads one line from fd, waiting until the deadline; false on time-out or end of output.
bool read_line(int fd, std::string& line, std::chrono::steady_clock::time_point deadline) {
  line.clear();
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char ch;
    ssize_t n = ::read(fd, &ch, 1);
    if (n <= 0) return false;
    if (ch == '\n') return true;
    line += ch;
  }
}

}  // namespace

std::filesystem::path testwin_path() { return TESTWIN_PATH; }

TestWin::TestWin(std::vector<std::string> args) { start(testwin_path(), args); }

TestWin::TestWin(const std::filesystem::path& program, std::vector<std::string> args) {
  start(program, args);
}

TestWin::TestWin(TestWin&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      out_(std::exchange(o.out_, -1)),
      reaped_(o.reaped_),
      ids_(std::move(o.ids_)) {}

void TestWin::start(const std::filesystem::path& program, const std::vector<std::string>& args) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  std::vector<std::string> argv_s{program.string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t parent = ::getpid();
  pid_ = ::fork();
  ASSERT_GE(pid_, 0);
  if (pid_ == 0) {
    // A test that dies must not leave windows behind on the display.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  out_ = pipe_fds[0];

  int expected = 1;
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--count") expected = std::atoi(args[i + 1].c_str());
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::string line;
  while (static_cast<int>(ids_.size()) < expected && read_line(out_, line, deadline))
    ids_.push_back(std::stoll(line));
  ASSERT_EQ(static_cast<int>(ids_.size()), expected) << "testwin did not show its windows";

  Probe probe;
  for (std::int64_t id : ids_)
    ASSERT_TRUE(wait_until([&] { return probe.managed(id); }, 30s))
        << "window " << id << " never became a managed client";
}

bool TestWin::exited() {
  if (reaped_ || pid_ <= 0) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

TestWin::~TestWin() {
  if (pid_ > 0 && !exited()) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (ids_.empty()) return;
  // The server ends a client's windows once it notices the client is gone, and the window
  // manager lets go of them later still. The next client may get the same ids: until both are
  // done, the window manager could take its new window for the old one, and what a test reads
  // by id would be the old window's.
  Probe probe;
  (void)wait_until([&] {
    return std::none_of(ids_.begin(), ids_.end(),
                        [&](std::int64_t id) { return probe.exists(id) || probe.managed(id); });
  });
}

}  // namespace lumbrex::testing
