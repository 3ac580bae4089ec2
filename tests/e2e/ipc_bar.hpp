#pragma once
// The bar on a compositor driven through the i3 IPC (i3 under Xvfb, sway headless): a fixture
// that reads every window's rectangle back from the compositor's own tree, follows the bar
// page's strip (its tabs, where they are, the top-dock button) through the run's log, and
// clicks on the bar as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_process.hpp"
#include "platform/i3ipc/socket.hpp"
#include "platform/i3ipc/tree.hpp"
#include "screen_capture.hpp"
#include "strip.hpp"

namespace lumbrex::test {

using nlohmann::json;
using platform::Rect;
using platform::i3ipc::Con;
using platform::i3ipc::Message;
using platform::i3ipc::Socket;

inline constexpr int kBarX = 100, kBarY = 25, kBarW = 900, kBarH = 36;
inline constexpr int kStep = 20;  // more than xterm's character cell in either direction

inline std::string describe(const std::optional<Con>& c) {
  if (!c) return "none";
  const Rect& r = c->frame;
  return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h) + (c->floating ? " floating" : " tiled") +
         (c->scratchpad ? " scratchpad" : "") + ")";
}

// wm: the LUMBREX_TEST_WM the suite needs, and the script that gives it; socket_env: the
// variable naming the compositor's socket.
class IpcBar : public ::testing::Test {
 protected:
  void open(const std::string& wm, const char* runner, const char* socket_env) {
    const char* now = std::getenv("LUMBREX_TEST_WM");
    if (!now || std::string(now) != wm) GTEST_SKIP() << "needs " << runner;
    auto s = Socket::open(std::getenv(socket_env) ? std::getenv(socket_env) : "");
    ASSERT_TRUE(s) << s.error();
    ipc_ = std::move(*s);
    home_.write("window-state.json",
                R"({"main": {"x": 100, "y": 25, "width": 900, "height": 36}})");
  }
  void TearDown() override {
    if (HasFailure() && app_) print_run(*app_);
  }

  std::vector<Con> windows() {
    auto ws = ipc_->request(Message::get_workspaces);
    auto tree = ipc_->request(Message::get_tree);
    if (!ws || !tree) return {};
    return platform::i3ipc::windows_of(*tree, platform::i3ipc::visible_workspaces(*ws));
  }
  std::optional<Con> con(const std::string& title) {
    for (const Con& c : windows())
      if (c.title == title) return c;
    return std::nullopt;
  }
  // Waits until the window with this title satisfies pred; says where it was when it did not.
  bool wait_con(const std::string& title, const std::function<bool(const Con&)>& pred,
                const char* what) {
    std::optional<Con> last;
    bool ok = wait_until([&] { return (last = con(title)) && pred(*last); }, 20s);
    if (!ok) ADD_FAILURE() << what << ": " << title << " is at " << describe(last);
    return ok;
  }
  void command(const std::string& c) {
    auto r = ipc_->request(Message::run_command, c);
    ASSERT_TRUE(r) << r.error();
  }

  std::optional<json> wait_strip(const std::function<bool(const json&)>& pred,
                                 Clock::duration timeout = 30s) {
    return test::wait_strip(*app_, pred, timeout);
  }
  void click(const Con& bar, const json& at, int button = 1) {
    ASSERT_TRUE(testing::run_xdotool(
        "mousemove " + std::to_string(bar.frame.x + at["x"].get<int>()) + " " +
        std::to_string(bar.frame.y + at["y"].get<int>()) + " click " + std::to_string(button)));
  }
  std::optional<Con> own_bar() {
    for (const Con& c : windows())
      if (c.title == "Lumbrex" && c.floating) return c;
    return std::nullopt;
  }

  // The bottom of the first workspace's area.
  int work_bottom() {
    auto ws = ipc_->request(Message::get_workspaces);
    return (*ws)[0]["rect"]["y"].get<int>() + (*ws)[0]["rect"]["height"].get<int>();
  }

  // Starts the program with the page script, and waits until its bar floats on every workspace,
  // borderless, where and as large as it was left.
  std::optional<Con> start_bar(const std::string& script) {
    app_ = std::make_unique<AppProcess>(home_);
    app_->set_eval_script(script);
    EXPECT_TRUE(app_->start());
    EXPECT_TRUE(app_->wait_for_log("desktop backend: i3-ipc session="));
    std::optional<Con> bar;
    bool floats = wait_until(
        [&] {
          bar = own_bar();
          return bar && bar->sticky && bar->border == "none" &&
                 bar->frame == Rect{kBarX, kBarY, kBarW, kBarH};
        },
        30s);
    if (!floats) {
      ADD_FAILURE() << "bar at " << describe(bar);
      return std::nullopt;
    }
    return bar;
  }

  // Waits until the bar is docked at the top of the screen, and returns it.
  std::optional<Con> wait_docked() {
    std::optional<Con> bar;
    bool docked = wait_until(
        [&] {
          bar = own_bar();
          return bar && bar->frame.y == 0 && bar->frame.h == kBarH;
        },
        20s);
    if (!docked) ADD_FAILURE() << "bar at " << describe(bar);
    return docked ? bar : std::nullopt;
  }

  // Moves the window by hand (by the compositor, as a user's drag would) until its tab says it
  // is detached. A move that lands before the follow's own read-back is taken for the follow's
  // result, as on X11; the user's next move then tells.
  void detach_by_hand(const std::string& label, const std::string& title) {
    auto detached = [&](const json& s) {
      const json* t = tab(s, label);
      return t && (*t)["cls"] == "tab active detached";
    };
    bool turned = false;
    for (int i = 0; i < 5 && !turned; ++i) {
      command("[title=\"^" + title + "$\"] move position " + std::to_string(600 + 10 * i) +
              " px 500 px");
      turned = wait_strip(detached, 3s).has_value();
    }
    ASSERT_TRUE(turned) << "the tab did not turn detached; the window is at "
                        << describe(con(title));
  }

  // Chooses the tab menu's last item, the put-back, and waits until the window is tiled again.
  void put_back(const std::string& label, const std::string& title) {
    auto bar = own_bar();
    ASSERT_TRUE(bar);
    auto snap = wait_strip([&](const json& s) { return tab(s, label) != nullptr; });
    ASSERT_TRUE(snap);
    const json& at = (*tab(*snap, label))["at"];
    const int tx = bar->frame.x + at["x"].get<int>(), ty = bar->frame.y + at["y"].get<int>();
    // A menu clicked before it took the pointer lets the click through; a user clicks again.
    bool tiled = false;
    for (int i = 0; i < 3 && !tiled; ++i) {
      click(*bar, at, 3);
      std::optional<Rect> menu;
      ASSERT_TRUE(wait_until([&] { return (menu = popup_at(tx + 4, ty + 4)).has_value(); }, 20s))
          << "no tab menu";
      ASSERT_TRUE(testing::run_xdotool("mousemove " + std::to_string(menu->x + 30) + " " +
                                       std::to_string(menu->y + menu->h - 14) + " click 1"));
      tiled = wait_until(
          [&] {
            auto c = con(title);
            return c && !c->floating;
          },
          10s);
      if (!tiled) testing::run_xdotool("key Escape");
    }
    EXPECT_TRUE(tiled) << "put back: " << title << " is at " << describe(con(title));
  }

  TempHome home_;
  std::unique_ptr<Socket> ipc_;
  std::unique_ptr<AppProcess> app_;
};

}  // namespace lumbrex::test
