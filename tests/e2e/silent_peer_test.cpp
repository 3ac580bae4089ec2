// The whole program on an i3 IPC peer that stops answering (a fake i3 in the test, named by
// I3SOCK, on the X test display): while it holds silent, the bar's page still gets its answers,
// the window list and frames among them, and a close that reaches the peer ends at its deadline.
// The window is a Wayland one (sway's con 5, no X id): an X window is asked to close only once
// the X server says it takes WM_DELETE_WINDOW.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "app_process.hpp"
#include "fake_i3.hpp"

namespace lumbrex::test {
namespace {

using nlohmann::json;

// The page waits for the fake's window, then for the test's word (a marker in registered.json,
// which the page reads through get_registered) that the peer is silent now.
const std::string kAskWhileSilent = R"JS(
  const pause = () => new Promise((r) => setTimeout(r, 50));
  for (;;) {
    const list = await lumbrex.invoke('list_windows').catch(() => []);
    if (list.some((w) => w.title === 'held')) break;
    await pause();
  }
  report('listed', true);
  while (!(await lumbrex.invoke('get_registered')).includes('silent')) await pause();
  const closing = lumbrex.invoke('close_window', { hwnd: 4294967301 });
  report('version', await lumbrex.invoke('app_version'));
  report('list', (await lumbrex.invoke('list_windows')).map((w) => w.title));
  report('rect', await lumbrex.invoke('get_window_rect', { hwnd: 4294967301 }));
  await settle('close', closing);
)JS";

TEST(SilentI3Peer, TheBarsKeepAnsweringWhileThePeerHoldsSilent) {
  testing::FakeI3 peer;
  peer.answer(4, R"({"id":1,"type":"root","nodes":[{"id":2,"type":"output","name":"fake","nodes":[
      {"id":3,"type":"workspace","name":"1","nodes":[{"id":5,"type":"con","name":"held",
      "app_id":"held","nodes":[],"pid":)" +
                     std::to_string(getpid()) +
                     R"(,
      "rect":{"x":10,"y":20,"width":400,"height":300}}]}]}]})");
  TempHome home;
  AppProcess app(home);
  app.set_env("I3SOCK", peer.path());
  app.set_eval_script(kAskWhileSilent);
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_for_log("desktop backend: i3-ipc"));
  ASSERT_TRUE(app.wait_for_report("listed"));
  // The event thread's first read (its GET_OUTPUTS is the last message) is done, the one while
  // opening before it: what is asked from now on goes unanswered.
  ASSERT_TRUE(wait_until([&] { return peer.received(3) >= 2; }));

  peer.silence(true);
  home.write("registered.json", R"([{"id":"silent","name":"silent","match":"-","enabled":false}])");
  // Each answer comes while the peer still holds silent: it is let go only below.
  auto version = app.wait_for_report("version");
  ASSERT_TRUE(version);
  EXPECT_TRUE((*version)["ok"].is_string());
  auto list = app.wait_for_report("list");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)["ok"], json::array({"held"}));
  auto rect = app.wait_for_report("rect");
  ASSERT_TRUE(rect);
  EXPECT_EQ((*rect)["ok"], json::parse(R"({"x":10,"y":20,"w":400,"h":300})")) << rect->dump();
  auto close = app.wait_for_report("close");
  ASSERT_TRUE(close);
  EXPECT_EQ((*close)["error"], "창을 닫지 못했습니다") << close->dump();
  EXPECT_GE(peer.received(0), 1) << "the close reached the peer";
  peer.silence(false);

  ASSERT_TRUE(app.send_signal(SIGTERM));
  EXPECT_EQ(app.wait_exit(), 0);
  if (HasFailure()) print_run(app);
}

}  // namespace
}  // namespace lumbrex::test
