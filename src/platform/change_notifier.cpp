#include "platform/change_notifier.hpp"

#include <pthread.h>

#include "logger/log.hpp"

namespace lumbrex::platform {

ChangeNotifier::ChangeNotifier(std::chrono::milliseconds gap, std::string thread_name)
    : gap_(gap), thread_name_(std::move(thread_name)) {}

ChangeNotifier::~ChangeNotifier() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ChangeNotifier::set_listener(std::function<void()> on_change) {
  std::lock_guard lock(mu_);
  listener_ = std::move(on_change);
}

void ChangeNotifier::changed() {
  {
    std::lock_guard lock(mu_);
    if (stop_) return;
    pending_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  wake_.notify_all();
}

void ChangeNotifier::loop() {
  pthread_setname_np(pthread_self(), thread_name_.substr(0, 15).c_str());
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || pending_; });
    if (stop_) return;
    pending_ = false;
    auto f = listener_;
    lock.unlock();
    if (f) logger::run_logging_exceptions("window change", f);
    lock.lock();
    // What comes within the gap is told once, at its end.
    wake_.wait_for(lock, gap_, [&] { return stop_; });
  }
}

}  // namespace lumbrex::platform
