// A Wayland session whose compositor offers no interface of ours (GNOME or KDE today): the bars
// run on XWayland and see XWayland windows only. The program says so once in the log, on the bar
// when no tab shows, and in the settings window's window diagnosis. Runs for real in a headless
// sway whose IPC socket is hidden (`scripts/with-sway --no-ipc`), and on the X test display with
// the session only named (XDG_SESSION_TYPE), where what it changes is the same.
#include <gtest/gtest.h>

#include <string>

#include "app_process.hpp"

namespace lumbrex::test {
namespace {

using nlohmann::json;

const std::string kWatchHint = R"JS(
  report('diagnosis', await lumbrex.invoke('diagnose_windows'));
  await watch('hint', () => document.getElementById('hint').textContent);
)JS";

TEST(WaylandWithoutControl, TheLogTheBarAndTheDiagnosisSayWhyNoTabShows) {
  TempHome home;
  home.write("registered.json", R"([{"id":"t","name":"Term","match":"xterm","enabled":true}])");
  AppProcess app(home);
  app.set_env("XDG_SESSION_TYPE", "wayland");
  app.set_eval_script(kWatchHint);
  ASSERT_TRUE(app.start());
  auto line = app.wait_for_log("desktop backend: x11 session=wayland");
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("XWayland 창만 탭이 됩니다"), std::string::npos) << *line;
  EXPECT_TRUE(app.wait_for_log(
      R"([e2e] hint={"ok":"Wayland 창은 이 데스크톱에서 제어할 수 없습니다 — XWayland로 실행된 프로그램만 탭이 됩니다"})"));
  auto diagnosis = app.wait_for_report("diagnosis");
  ASSERT_TRUE(diagnosis);
  bool said = false;
  for (const auto& row : (*diagnosis)["ok"]) said = said || row["reason"] == "wayland_hidden";
  EXPECT_TRUE(said) << diagnosis->dump();
  int lines = 0;
  for (const auto& l : app.log_lines()) lines += l.find("desktop backend:") != std::string::npos;
  EXPECT_EQ(lines, 1) << "told once";
  ASSERT_TRUE(app.send_signal(SIGTERM));
  EXPECT_EQ(app.wait_exit(), 0);
}

}  // namespace
}  // namespace lumbrex::test
