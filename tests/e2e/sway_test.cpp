// The whole program on sway (headless, run by scripts/with-sway as a user made for it): the bar
// runs through XWayland, a native Wayland terminal (foot) and an X11 one (xterm) become tabs, and
// every rectangle is read back from sway's own tree. The bar floats on every workspace without a
// border at its saved place and size; a click floats the native window and places it flush below
// the bar; it follows the bar; a move by hand detaches it; the top dock reserves its strip as
// sway's own gap; a minimised window goes to the scratchpad and comes back. A headless sway has no
// pointer, so the page clicks its own buttons, each when the step before it is seen done.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "ipc_bar.hpp"
#include "spawned.hpp"

namespace lumbrex::test {
namespace {

const std::string kSteps = steps_attach_dock_minimise("Foot · native");

class SwayBar : public IpcBar {
 protected:
  void SetUp() override { open("sway", "scripts/with-sway", "SWAYSOCK"); }
};

TEST_F(SwayBar, TheBarFloatsAndNativeAndXWaylandTabsAttachFollowDetachDockAndMinimise) {
  home_.write("registered.json", R"([
    {"id":"f","name":"Foot","match":"foot","enabled":true},
    {"id":"t","name":"Term","match":"xterm","enabled":true,"closeAction":"minimize"}])");
  testing::Spawned foot({"foot", "--title", "native", "sleep", "600"});
  testing::Spawned xterm({"xterm", "-T", "legacy", "-e", "sleep", "600"});
  ASSERT_TRUE(foot.ok() && xterm.ok());
  ASSERT_TRUE(wait_until([&] { return con("native") && con("legacy"); }, 30s)) << "no terminals";
  const int work_bottom = this->work_bottom();
  std::optional<Con> bar = start_bar(kSteps);
  ASSERT_TRUE(bar);
  EXPECT_TRUE(app_->wait_for_log("desktop backend: i3-ipc session=wayland"));
  ASSERT_TRUE(wait_strip([](const json& s) {
    return tab(s, "Foot · native") && tab(s, "Term · legacy");
  })) << "no tabs for both terminals";

  // Attach: floated, flush below the bar, as wide as it and down to the work area's bottom.
  const int top = kBarY + kBarH - 2;
  wait_con(
      "native",
      [&](const Con& c) {
        const int bottom = c.frame.y + c.frame.h;
        return c.floating && c.frame.x == kBarX && c.frame.y == top && c.frame.w <= kBarW &&
               c.frame.w > kBarW - kStep && bottom <= work_bottom && bottom > work_bottom - kStep;
      },
      "attach");

  ASSERT_TRUE(wait_held(*app_, "Foot · native"));

  // Follow: the bar moved by sway, as a user's drag would, takes the window along.
  command("[con_id=" + std::to_string(bar->con_id) + "] move position 300 px 200 px");
  wait_con(
      "native", [&](const Con& c) { return c.frame.x == 300 && c.frame.y == 200 + kBarH - 2; },
      "follow");

  detach_by_hand("Foot · native", "native");

  // The top dock: the bar goes to the top, and sway keeps the tiles below it with its own gap.
  bar = wait_docked();
  ASSERT_TRUE(bar);
  EXPECT_TRUE(app_->wait_for_log("reserve gaps top=36 (i3 IPC)"));

  // Minimise: to the scratchpad, and the tab goes; shown again, it comes back.
  wait_con(
      "legacy", [](const Con& c) { return c.scratchpad; }, "minimise");
  EXPECT_TRUE(wait_strip([](const json& s) { return tab(s, "Term · legacy") == nullptr; }));
  command("[title=\"^legacy$\"] scratchpad show");
  EXPECT_TRUE(wait_strip([](const json& s) { return tab(s, "Term · legacy") != nullptr; }));

  ASSERT_TRUE(app_->send_signal(SIGTERM));
  EXPECT_EQ(app_->wait_exit(), 0);
}

// A quit and a start again: the native window the bar held is attached again and follows it.
TEST_F(SwayBar, TheAttachedNativeWindowComesBackAfterAQuitAndFollows) {
  home_.write("registered.json", R"([{"id":"f","name":"Foot","match":"foot","enabled":true}])");
  testing::Spawned foot({"foot", "--title", "native", "sleep", "600"});
  ASSERT_TRUE(foot.ok());
  ASSERT_TRUE(wait_until([&] { return con("native").has_value(); }, 30s)) << "no terminal";
  ASSERT_TRUE(start_bar(kStepHelpers + R"JS(
    (async () => (await until(() => tabOf('Foot · native'))).click())()
      .catch((e) => report('uncaught', String(e)));
  )JS" + kWatch));
  ASSERT_TRUE(wait_held(*app_, "Foot · native"));
  const auto record_written = [&] {
    auto doc = json::parse(home_.read("page-state.json").value_or(""), nullptr, false);
    return doc.is_object() && doc["tc.attached.main"].is_string() &&
           !doc["tc.attached.main"].get<std::string>().empty();
  };
  ASSERT_TRUE(wait_until(record_written, 20s)) << "the attachment never reached page-state.json";
  ASSERT_TRUE(app_->send_signal(SIGTERM));
  ASSERT_EQ(app_->wait_exit(), 0);

  auto bar = start_bar(kWatch);
  ASSERT_TRUE(bar);
  auto restored = app_->wait_for_log("[main] restored attachment: bar=main hwnd=", 40s);
  ASSERT_TRUE(restored);
  EXPECT_TRUE(restored->ends_with("(same window)")) << *restored;
  ASSERT_TRUE(wait_held(*app_, "Foot · native"));
  command("[con_id=" + std::to_string(bar->con_id) + "] move position 300 px 200 px");
  wait_con(
      "native", [&](const Con& c) { return c.frame.x == 300 && c.frame.y == 200 + kBarH - 2; },
      "follow");
  ASSERT_TRUE(app_->send_signal(SIGTERM));
  EXPECT_EQ(app_->wait_exit(), 0);
}

}  // namespace
}  // namespace lumbrex::test
