#pragma once
// A desktop backend tested inside a compositor of its own (scripts/with-sway, with-kwin,
// with-gnome-shell): the list by owner, and frames awaited as the compositor reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "desktop_frames.hpp"
#include "runtime/main_thread.hpp"

namespace lumbrex::platform {

using testing::frame_is;
using testing::listed;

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
};

}  // namespace lumbrex::platform
