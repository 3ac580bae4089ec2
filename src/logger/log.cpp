#include "logger/log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "logger/format.hpp"
#include "logger/paths.hpp"

namespace lumbrex::logger {
namespace {

// Many producers, one writer; unbounded, so a producer never waits for the disk.
class LogQueue {
 public:
  void push(Stamped item) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }

  // Waits for the next line; the previous one counts as written from here on.
  Stamped pop() {
    std::unique_lock lock(mutex_);
    if (busy_) {
      busy_ = false;
      drained_.notify_all();
    }
    ready_.wait(lock, [&] { return !items_.empty(); });
    Stamped item = std::move(items_.front());
    items_.pop_front();
    busy_ = true;
    return item;
  }

  bool wait_drained(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return drained_.wait_for(lock, limit, [&] { return items_.empty() && !busy_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable drained_;
  std::deque<Stamped> items_;
  bool busy_ = false;
};

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) return;  // disk full or gone: the line is lost, as any log failure is
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void append_line(const Stamped& item) {
  // log_dir() runs for every line so that a folder deleted while we run comes back.
  auto path = log_dir() / day_file_name(item.day);
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  write_all(fd, item.line.data(), item.line.size());
  write_all(fd, "\n", 1);
  ::close(fd);
}

LogQueue& queue() {
  // LOG_TX: created with the first line, never released; the writer lives as long as the process.
  static LogQueue* q = [] {
    auto* created = new LogQueue;
    std::thread([created] {
      for (;;) append_line(created->pop());
    }).detach();
    return created;
  }();
  return *q;
}

}  // namespace

void log_line(const std::string& level, const std::string& text) {
  queue().push(stamp(Clock::now(), level, text));
}

bool flush_for(std::chrono::milliseconds limit) { return queue().wait_drained(limit); }

void run_logging_exceptions(const char* what, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    log_line("ERROR", std::string(what) + " failed: " + e.what());
  } catch (...) {
    log_line("ERROR", std::string(what) + " failed: unknown exception");
  }
}

}  // namespace lumbrex::logger
