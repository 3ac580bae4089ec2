// The bar on i3, which tiles every window and ignores X moves of tiled ones: the program drives
// it through the i3 IPC. xterm windows become tabs; a click floats one and places it flush below
// the bar; it follows the bar; a move by hand detaches it; the tab menu puts it back into the
// tiles; the top dock reserves its strip as i3's own gap; a minimised window goes to the
// scratchpad. Rectangles are read back from i3's own tree. Runs under
// `scripts/with-display --wm i3` only.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "ipc_bar.hpp"
#include "spawned.hpp"

namespace lumbrex::test {
namespace {

class I3Bar : public IpcBar {
 protected:
  void SetUp() override { open("i3", "scripts/with-display --wm i3", "I3SOCK"); }
};

TEST_F(I3Bar, TabsAttachFollowDetachPutBackDockAndMinimiseThroughTheIpc) {
  home_.write(
      "registered.json",
      R"([{"id":"t","name":"Term","match":"xterm","enabled":true,"closeAction":"minimize"}])");
  testing::Spawned one({"xterm", "-T", "one", "-e", "sleep", "600"});
  testing::Spawned two({"xterm", "-T", "two", "-e", "sleep", "600"});
  ASSERT_TRUE(one.ok() && two.ok());
  ASSERT_TRUE(wait_until([&] { return con("one") && con("two"); }, 30s)) << "no xterm windows";
  const int work_bottom = this->work_bottom();
  std::optional<Con> bar = start_bar(kWatch);
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json& s) { return s["tabs"].size() == 2; });
  ASSERT_TRUE(snap) << "two tabs never showed";

  // Attach: floated and flush below the bar, as wide as it and down to the work area's bottom,
  // less at most one of xterm's size steps (i3 rounds a floating size down to them).
  click(*bar, (*tab(*snap, "Term · one"))["at"]);
  const int top = kBarY + kBarH - 2;
  wait_con(
      "one",
      [&](const Con& c) {
        const int bottom = c.frame.y + c.frame.h;
        return c.floating && c.frame.x == kBarX && c.frame.y == top && c.frame.w <= kBarW &&
               c.frame.w > kBarW - kStep && bottom <= work_bottom && bottom > work_bottom - kStep;
      },
      "attach");
  ASSERT_TRUE(wait_strip([](const json& s) {
    const json* t = tab(s, "Term · one");
    return t && (*t)["cls"] == "tab active";
  }));
  testing::capture_screen("i3-attach");

  // Follow: the bar moved (by i3, as a user's drag would) takes the window along.
  command("[con_id=" + std::to_string(bar->con_id) + "] move position 300 px 200 px");
  wait_con(
      "one", [&](const Con& c) { return c.frame.x == 300 && c.frame.y == 200 + kBarH - 2; },
      "follow");

  // A move by hand detaches it: the tab says so, and the window stays where it was put.
  detach_by_hand("Term · one", "one");
  bar = own_bar();
  ASSERT_TRUE(bar);

  // Put back from the tab menu's last item: tiled again, as it was.
  put_back("Term · one", "one");

  // The top dock: the bar goes to the top, and i3 keeps the tiles below it with its own gap.
  snap = wait_strip([](const json&) { return true; });
  ASSERT_TRUE(snap);
  click(*bar, (*snap)["dockT"]);
  bar = wait_docked();
  ASSERT_TRUE(bar);
  EXPECT_TRUE(app_->wait_for_log("reserve gaps top=36 (i3 IPC)"));
  wait_con(
      "two", [](const Con& c) { return !c.floating && c.frame.y >= kBarH; }, "gap");
  testing::capture_screen("i3-dock");

  // i3 restarted in place: the socket goes away and comes back, the program says so and asks for
  // its gap again.
  (void)ipc_->request(Message::run_command, "restart");
  EXPECT_TRUE(app_->wait_for_log("[WARN] i3 IPC connection lost ("));
  EXPECT_TRUE(app_->wait_for_log("[INFO] i3 IPC connection back: "));
  ASSERT_TRUE(wait_until(
      [&] {
        auto s = Socket::open(std::getenv("I3SOCK"));
        if (s) ipc_ = std::move(*s);
        return s.ok();
      },
      20s));
  wait_con(
      "two", [](const Con& c) { return !c.floating && c.frame.y >= kBarH; }, "gap again");

  // Minimise: to the scratchpad, and the tab goes; shown again, it comes back.
  snap = wait_strip([](const json& s) { return tab(s, "Term · two") != nullptr; });
  ASSERT_TRUE(snap);
  click(*bar, (*tab(*snap, "Term · two"))["close"]);
  wait_con(
      "two", [](const Con& c) { return c.scratchpad; }, "minimise");
  EXPECT_TRUE(wait_strip([](const json& s) { return tab(s, "Term · two") == nullptr; }));
  command("[title=\"^two$\"] scratchpad show");
  EXPECT_TRUE(wait_strip([](const json& s) { return tab(s, "Term · two") != nullptr; }));

  // At exit the gap is given back.
  ASSERT_TRUE(app_->send_signal(SIGTERM));
  ASSERT_EQ(app_->wait_exit(), 0);
  wait_con(
      "one", [](const Con& c) { return !c.floating && c.frame.y == 0; }, "gap given back");
}

}  // namespace
}  // namespace lumbrex::test
