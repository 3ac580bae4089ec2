#pragma once
// Other processes' windows for tests: testwin started with the options a test needs, its
// windows' ids read from its output, and the process ended with the object.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumbrex::testing {

using namespace std::chrono_literals;

class TestWin {
 public:
  // Starts testwin with these options and waits until each of its windows is managed (listed
  // in _NET_CLIENT_LIST). Fails the current test when that does not happen within 30 s: a
  // window manager that is still starting maps nothing, and on a loaded machine its start can
  // take many seconds.
  explicit TestWin(std::vector<std::string> args);
  // The same with another copy of the program (a test that needs a given executable name).
  TestWin(const std::filesystem::path& program, std::vector<std::string> args);
  ~TestWin();
  TestWin(TestWin&& other) noexcept;
  TestWin(const TestWin&) = delete;
  TestWin& operator=(const TestWin&) = delete;

  std::int64_t id() const { return ids_.empty() ? 0 : ids_.front(); }
  const std::vector<std::int64_t>& ids() const { return ids_; }
  pid_t pid() const { return pid_; }
  bool ok() const { return !ids_.empty(); }
  // True once the process has ended (it closed its last window).
  bool exited();

 private:
  void start(const std::filesystem::path& program, const std::vector<std::string>& args);
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::vector<std::int64_t> ids_;
};

// testwin as built.
std::filesystem::path testwin_path();

}  // namespace lumbrex::testing
