#include <chrono>

#include "platform/control.hpp"
#include "x11_fixture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {

class Close : public X11Test {
 protected:
  static std::string who(std::int64_t id) { return "close_window hwnd=" + std::to_string(id); }
  static std::string describe(const char* title, const TestWin& w) {
    return "title='" + std::string(title) + "' owner='testwin' pid=" + std::to_string(w.pid());
  }
};

TEST_F(Close, AWindowThatClosesIsReportedClosedAfterTheCheckDelay) {
  TestWin win({"--title", "closes"});
  const auto asked = std::chrono::steady_clock::now();
  Status sent = platform::close_window(win.id());
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_TRUE(wait_until([&] { return win.exited(); })) << "WM_DELETE_WINDOW never arrived";
  ASSERT_TRUE(wait_for_log(who(win.id()) + ": closed ok"));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1200));
}

TEST_F(Close, AWindowThatStaysIsReportedAliveWithItsDescription) {
  TestWin win({"--title", "stubborn", "--refuse-close"});
  ASSERT_TRUE(platform::close_window(win.id()).ok());
  EXPECT_TRUE(wait_for_log("close_window req hwnd=" + std::to_string(win.id()) + " " +
                           describe("stubborn", win)));
  EXPECT_TRUE(wait_for_log(who(win.id()) + ": STILL ALIVE 1.2s after WM_CLOSE → " +
                           describe("stubborn", win)));
}

TEST_F(Close, FailuresAreReportedAndStartNoCheck) {
  Probe probe;
  const std::int64_t gone = probe.unused_id();
  TestWin no_delete({"--title", "no delete", "--no-delete"});
  // Ids come back after a client ends; earlier tests' lines about this one do not count.
  const std::size_t from = log_text().size();

  Status missing = platform::close_window(gone);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "대상 창을 찾을 수 없습니다");
  Status refused = platform::close_window(no_delete.id());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "창을 닫지 못했습니다");
  EXPECT_TRUE(wait_for_log("close_window post failed hwnd=" + std::to_string(gone) +
                           ": 대상 창을 찾을 수 없습니다"));
  EXPECT_TRUE(wait_for_log("close_window post failed hwnd=" + std::to_string(no_delete.id()) +
                           ": 창을 닫지 못했습니다"));

  // A check started by the failures would have logged before this later one.
  TestWin later({"--title", "later"});
  ASSERT_TRUE(platform::close_window(later.id()).ok());
  ASSERT_TRUE(wait_for_log(who(later.id()) + ": closed ok"));
  const std::string log = log_text().substr(from);
  EXPECT_EQ(log.find(who(gone) + ":"), std::string::npos);
  EXPECT_EQ(log.find(who(no_delete.id()) + ":"), std::string::npos);
  // The window without the protocol was left alone, never killed.
  EXPECT_FALSE(no_delete.exited());
  EXPECT_TRUE(probe.managed(no_delete.id()));
}

}  // namespace
}  // namespace lumbrex::testing
