#include "wait.hpp"

#include <glib.h>

#include <thread>

namespace lumbrex::testing {

void pump_main_loop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

bool wait_until(const std::function<bool()>& pred, std::chrono::steady_clock::duration deadline,
                std::chrono::milliseconds interval) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    pump_main_loop();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace lumbrex::testing
