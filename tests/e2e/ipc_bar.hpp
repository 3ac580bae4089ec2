#pragma once
// The bar on a compositor driven through the i3 IPC (i3 under Xvfb, sway headless): a fixture
// that reads every window's rectangle back from the compositor's own tree, follows the bar
// page's strip (its tabs, where they are, the top-dock button) through the run's log, and
// clicks on the bar as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app_process.hpp"
#include "platform/i3ipc/socket.hpp"
#include "platform/i3ipc/tree.hpp"
#include "screen_capture.hpp"

namespace lumbrex::test {

using nlohmann::json;
using platform::Rect;
using platform::i3ipc::Con;
using platform::i3ipc::Message;
using platform::i3ipc::Socket;

inline constexpr int kBarX = 100, kBarY = 25, kBarW = 900, kBarH = 36;
inline constexpr int kStep = 20;  // more than xterm's character cell in either direction

// Where the tabs and the top-dock button are, whenever that changes.
inline const std::string kWatch = R"JS(
  await watch('strip', () => ({
    tabs: [...document.querySelectorAll('#tabs .tab')].map((t) => ({
      label: t.querySelector('.lbl').textContent,
      cls: t.className,
      at: centre(t),
      close: centre(t.querySelector('.tclose')),
    })),
    dockT: centre(document.getElementById('dockT')),
  }));
)JS";

// The page's own clicks, for a compositor without a pointer: the native tab at once; the top
// dock and the terminal's minimise (the close button of "Term · legacy", whose program
// minimises) once the native tab shows it was detached by hand. (The watch never returns: the
// steps run beside it.)
inline std::string steps_attach_dock_minimise(const std::string& native_tab) {
  return R"JS(
  const tabOf = (label) =>
    [...document.querySelectorAll('#tabs .tab')].find((t) => t.querySelector('.lbl').textContent === label);
  const until = async (pred) => {
    for (let v = pred(); ; v = pred()) {
      if (v) return v;
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  const nativeTab = )JS" +
         json(native_tab).dump() + R"JS(;
  (async () => {
    (await until(() => tabOf(nativeTab))).click();
    await until(() => tabOf(nativeTab)?.className.includes('detached'));
    document.getElementById('dockT').click();
    (await until(() => tabOf('Term · legacy'))).querySelector('.tclose').click();
  })().catch((e) => report('uncaught', String(e)));
)JS" + kWatch;
}

// The page's latest strip report in the run's log.
inline std::optional<json> latest_strip(const AppProcess& app) {
  std::optional<json> latest;
  const std::string key = "[e2e] strip=";
  for (const auto& line : app.log_lines()) {
    auto at = line.find(key);
    if (at == std::string::npos) continue;
    auto v = json::parse(line.substr(at + key.size()), nullptr, false);
    if (v.is_object() && v.contains("ok") && v["ok"].is_object()) latest = v["ok"];
  }
  return latest;
}
inline std::optional<json> wait_strip(const AppProcess& app,
                                      const std::function<bool(const json&)>& pred,
                                      Clock::duration timeout = 30s) {
  std::optional<json> latest;
  bool ok = wait_until([&] { return (latest = latest_strip(app)) && pred(*latest); }, timeout);
  if (!ok && latest) std::cerr << "last strip: " << latest->dump() << "\n";
  return ok ? latest : std::nullopt;
}
// The tab with this label in a strip report, or null.
inline const json* strip_tab(const json& snap, const std::string& label) {
  for (const auto& t : snap["tabs"])
    if (t["label"] == label) return &t;
  return nullptr;
}

// Waits until the page holds the attached window (its tab active, not detached): a bar moved
// before then has nothing to take along.
inline bool wait_held(const AppProcess& app, const std::string& label) {
  return wait_strip(app,
                    [&](const json& s) {
                      const json* t = strip_tab(s, label);
                      return t && (*t)["cls"] == "tab active";
                    })
      .has_value();
}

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
  static const json* tab(const json& snap, const std::string& label) {
    return strip_tab(snap, label);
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
