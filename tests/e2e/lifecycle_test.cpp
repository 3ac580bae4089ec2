// A run's traces from outside: the start banner, the unclean-exit warning after a kill, the
// clean exit on SIGTERM, and page lines landing in the day file.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>

#include "app_process.hpp"

namespace lumbrex::test {
namespace {

const std::string kBanner = "[INFO] === Lumbrex v0.1.80 started ===";
const std::string kWarn =
    "[WARN] 직전 세션이 정상 종료되지 않았습니다 (크래시/멈춤/강제종료 의심) — 위 로그 마지막 줄 "
    "확인";

// Index of the first line containing text, or -1.
long index_of(const std::vector<std::string>& lines, const std::string& text) {
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  return it == lines.end() ? -1 : it - lines.begin();
}

class Lifecycle : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure() && app_) print_run(*app_);
  }
  AppProcess& fresh_run() {
    app_.reset();
    app_ = std::make_unique<AppProcess>(home_);
    return *app_;
  }
  TempHome home_;
  std::unique_ptr<AppProcess> app_;
};

TEST_F(Lifecycle, KilledRunIsReportedAndCleanExitIsRecorded) {
  // First start ever: banner, then the enumeration line; no warning; the marker exists.
  AppProcess& first = fresh_run();
  ASSERT_TRUE(first.start());
  ASSERT_TRUE(first.wait_for_log("X11 enum: "));
  auto lines = first.log_lines();
  long banner = index_of(lines, kBanner);
  ASSERT_GE(banner, 0);
  EXPECT_LT(banner, index_of(lines, "X11 enum: "));
  EXPECT_EQ(index_of(lines, "[WARN]"), -1);
  EXPECT_TRUE(home_.read("session_active"));

  // Killed: nothing runs on the way out, so the next start must notice.
  ASSERT_TRUE(first.send_signal(SIGKILL));
  EXPECT_EQ(first.wait_exit(), 128 + SIGKILL);

  AppProcess& second = fresh_run();
  ASSERT_TRUE(second.start());
  ASSERT_TRUE(second.wait_for_log(kWarn));
  lines = second.log_lines();
  banner = index_of(lines, kBanner);
  ASSERT_GE(banner, 0);
  ASSERT_LT(banner + 1, static_cast<long>(lines.size()));
  EXPECT_NE(lines[banner + 1].find(kWarn), std::string::npos) << lines[banner + 1];

  // SIGTERM takes the normal exit path.
  ASSERT_TRUE(second.wait_for_log("X11 enum: "));
  ASSERT_TRUE(second.send_signal(SIGTERM));
  EXPECT_EQ(second.wait_exit(), 0);
  EXPECT_GE(index_of(second.log_lines(), "[INFO] === Lumbrex exiting (clean) ==="), 0);
  EXPECT_FALSE(home_.read("session_active"));

  // After a clean exit the next start has nothing to warn about.
  AppProcess& third = fresh_run();
  ASSERT_TRUE(third.start());
  ASSERT_TRUE(third.wait_for_log("X11 enum: "));
  EXPECT_EQ(index_of(third.log_lines(), "[WARN]"), -1);
}

TEST_F(Lifecycle, PageLinesLandInTheDayFileAsGiven) {
  AppProcess& app = fresh_run();
  app.set_eval_script(R"(
    await lumbrex.invoke('log_event', {level: 'DEBUG', msg: '[main] 한글 <b>literal</b> line'});
    await lumbrex.invoke('log_event', {level: '', msg: 'empty level'});
    report('logged', true);
  )");
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_for_report("logged"));
  EXPECT_TRUE(app.wait_for_log("[DEBUG] [main] 한글 <b>literal</b> line"));
  EXPECT_TRUE(app.wait_for_log(" [] empty level"));
  ASSERT_TRUE(app.wait_for_log("[main] bar ready"));
}

}  // namespace
}  // namespace lumbrex::test
