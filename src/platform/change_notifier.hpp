#pragma once
// Tells a listener that something changed, from a thread of its own: at once after a quiet
// spell, then at most once per gap however many changes come, and always once after the last
// of them. Any thread may report a change; the listener never runs on the reporter's thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace lumbrex::platform {

class ChangeNotifier {
 public:
  ChangeNotifier(std::chrono::milliseconds gap, std::string thread_name);
  ~ChangeNotifier();
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  void set_listener(std::function<void()> on_change);
  // Starts the thread on first use.
  void changed();

 private:
  void loop();

  const std::chrono::milliseconds gap_;
  const std::string thread_name_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::function<void()> listener_;
  bool pending_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace lumbrex::platform
