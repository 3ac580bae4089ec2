#pragma once
// A desktop backend tested inside a compositor of its own (scripts/with-sway,
// scripts/with-gnome-shell): the list by owner, and frames awaited as the compositor reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/desktop.hpp"
#include "runtime/main_thread.hpp"
#include "wait.hpp"

namespace lumbrex::platform {

class CompositorDesktop : public ::testing::Test {
 protected:
  // Skips unless LUMBREX_TEST_WM names wm. The test's thread plays the main thread, which the
  // placement asks for the work area.
  void require(const std::string& wm, const char* runner) {
    const char* now = std::getenv("LUMBREX_TEST_WM");
    if (!now || wm != now) GTEST_SKIP() << "needs " << runner;
    runtime::mark_main_thread();
    runtime::set_main_app_ready();
  }
  std::optional<WinInfo> listed(const std::string& process) {
    for (const WinInfo& w : desktop().windows())
      if (w.process == process) return w;
    return std::nullopt;
  }
  // Waits until the window's frame satisfies pred; says where it was when it did not.
  bool frame_is(std::int64_t hwnd, const std::function<bool(const Rect&)>& pred, const char* what) {
    std::optional<Rect> last;
    bool ok = testing::wait_until([&] { return (last = desktop().frame(hwnd)) && pred(*last); },
                                  std::chrono::seconds(20));
    if (!ok)
      ADD_FAILURE() << what << ": at "
                    << (last ? std::to_string(last->x) + "," + std::to_string(last->y) + " " +
                                   std::to_string(last->w) + "x" + std::to_string(last->h)
                             : std::string("none"));
    return ok;
  }
};

}  // namespace lumbrex::platform
