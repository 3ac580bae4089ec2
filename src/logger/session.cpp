#include "logger/session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "logger/format.hpp"
#include "logger/paths.hpp"

namespace lumbrex::logger {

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
