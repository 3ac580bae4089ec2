#pragma once
// A desktop backend tested inside a compositor of its own (scripts/with-sway, with-kwin,
// with-gnome-shell): the list by owner, and frames awaited as the compositor reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "desktop_frames.hpp"
#include "logger/log.hpp"
#include "logger/paths.hpp"
#include "platform/desktop.hpp"
#include "platform/types.hpp"
#include "runtime/main_thread.hpp"
#include "spawned.hpp"
#include "wait.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::platform {

using namespace std::chrono_literals;
using testing::frame_is;
using testing::listed;
using testing::Spawned;
using testing::wait_until;

// More than a terminal's character cell: a program with size steps rounds the size asked for up
// by less than this.
inline constexpr int kStep = 20;

// Where a window attached below bar has its corner: at the bar's left edge, its top 2 pixels
// under the bar's bottom edge.
inline bool at_corner_below(const Rect& r, const Rect& bar) {
  return r.x == bar.x && r.y == bar.y + bar.h - 2;
}

// Every log line written so far: the runner gives each run a home of its own.
inline std::string whole_log() {
  logger::flush_for(5s);
  std::vector<std::filesystem::path> days;  // one file per day; their names sort by date
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(logger::log_dir(), ec))
    days.push_back(e.path());
  std::sort(days.begin(), days.end());
  std::string all;
  for (const auto& day : days) {
    std::ifstream in(day, std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

// Whether the log says the window was pushed below a strip as every desktop says it.
inline bool logged_push(std::int64_t hwnd) {
  return std::regex_search(whole_log(),
                           std::regex("\\[INFO\\] clamp win=" + std::to_string(hwnd) +
                                      R"( display=\d+ → \(-?[\d.]+,-?[\d.]+,[\d.]+,[\d.]+\)\n)"));
}

// A close is a request: an XWayland window that does not take part in WM_DELETE_WINDOW (which
// the compositor would answer with a kill) is refused and stays, and one that does closes. The
// polite window closes after the refusal: a kill sent before it would have ended the other by
// then.
inline void close_is_a_request() {
  Spawned rude({testing::testwin_path().string(), "--title", "rude", "--no-delete"});
  Spawned polite({testing::testwin_path().string(), "--title", "polite"});
  std::optional<WinInfo> r, p;
  ASSERT_TRUE(wait_until(
      [&] { return (r = listed("testwin", "rude")) && (p = listed("testwin", "polite")); }, 30s));
  const Status refused = desktop().request_close(r->hwnd);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "창을 닫지 못했습니다");
  ASSERT_TRUE(desktop().request_close(p->hwnd));
  ASSERT_TRUE(wait_until([&] { return !listed("testwin", "polite"); }, 20s));
  EXPECT_TRUE(listed("testwin", "rude")) << "the window without WM_DELETE_WINDOW was killed";
}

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
