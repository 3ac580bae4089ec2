// The bar on i3, which tiles every window and ignores X moves of tiled ones: the program drives
// it through the i3 IPC. xterm windows become tabs; a click floats one and places it flush below
// the bar; it follows the bar; a move by hand detaches it; the tab menu puts it back into the
// tiles; the top dock reserves its strip as i3's own gap; a minimised window goes to the
// scratchpad. Rectangles are read back from i3's own tree. Runs under
// `scripts/with-display --wm i3` only.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_process.hpp"
#include "platform/i3ipc/socket.hpp"
#include "platform/i3ipc/tree.hpp"
#include "screen_capture.hpp"
#include "spawned.hpp"

namespace lumbrex::test {
namespace {

using nlohmann::json;
using platform::Rect;
using platform::i3ipc::Con;
using platform::i3ipc::Message;
using platform::i3ipc::Socket;

constexpr int kBarX = 100, kBarY = 25, kBarW = 900, kBarH = 36;
constexpr int kStep = 20;  // more than xterm's character cell in either direction

// Where the tabs and the top-dock button are, whenever that changes.
const std::string kWatch = R"JS(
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

std::string describe(const std::optional<Con>& c) {
  if (!c) return "none";
  const Rect& r = c->frame;
  return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h) + (c->floating ? " floating" : " tiled") +
         (c->scratchpad ? " scratchpad" : "") + ")";
}

class I3Bar : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* wm = std::getenv("LUMBREX_TEST_WM");
    if (!wm || std::string(wm) != "i3") GTEST_SKIP() << "needs scripts/with-display --wm i3";
    auto s = Socket::open(std::getenv("I3SOCK") ? std::getenv("I3SOCK") : "");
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

  // The page's latest strip report.
  std::optional<json> latest_strip() {
    std::optional<json> latest;
    const std::string key = "[e2e] strip=";
    for (const auto& line : app_->log_lines()) {
      auto at = line.find(key);
      if (at == std::string::npos) continue;
      auto v = json::parse(line.substr(at + key.size()), nullptr, false);
      if (v.is_object() && v.contains("ok") && v["ok"].is_object()) latest = v["ok"];
    }
    return latest;
  }
  std::optional<json> wait_strip(const std::function<bool(const json&)>& pred,
                                 Clock::duration timeout = 30s) {
    std::optional<json> latest;
    bool ok = wait_until([&] { return (latest = latest_strip()) && pred(*latest); }, timeout);
    if (!ok && latest) std::cerr << "last strip: " << latest->dump() << "\n";
    return ok ? latest : std::nullopt;
  }
  static const json* tab(const json& snap, const std::string& label) {
    for (const auto& t : snap["tabs"])
      if (t["label"] == label) return &t;
    return nullptr;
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

  TempHome home_;
  std::unique_ptr<Socket> ipc_;
  std::unique_ptr<AppProcess> app_;
};

TEST_F(I3Bar, TabsAttachFollowDetachPutBackDockAndMinimiseThroughTheIpc) {
  home_.write(
      "registered.json",
      R"([{"id":"t","name":"Term","match":"xterm","enabled":true,"closeAction":"minimize"}])");
  testing::Spawned one({"xterm", "-T", "one", "-e", "sleep", "600"});
  testing::Spawned two({"xterm", "-T", "two", "-e", "sleep", "600"});
  ASSERT_TRUE(one.ok() && two.ok());
  ASSERT_TRUE(wait_until([&] { return con("one") && con("two"); }, 30s)) << "no xterm windows";
  const int work_bottom = [&] {
    auto ws = ipc_->request(Message::get_workspaces);
    return (*ws)[0]["rect"]["y"].get<int>() + (*ws)[0]["rect"]["height"].get<int>();
  }();

  app_ = std::make_unique<AppProcess>(home_);
  app_->set_eval_script(kWatch);
  ASSERT_TRUE(app_->start());
  ASSERT_TRUE(app_->wait_for_log("desktop backend: i3-ipc session="));
  // The bar floats on every workspace, borderless, where and as large as it asked.
  std::optional<Con> bar;
  ASSERT_TRUE(wait_until(
      [&] {
        bar = own_bar();
        return bar && bar->sticky && bar->border == "none" &&
               bar->frame == Rect{kBarX, kBarY, kBarW, kBarH};
      },
      30s))
      << "bar at " << describe(bar);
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

  // A move by hand detaches it: the tab says so, and the window stays where it was put. A move
  // that lands before the follow's own read-back is taken for the follow's result, as on X11;
  // the user's next move then tells.
  auto detached = [](const json& s) {
    const json* t = tab(s, "Term · one");
    return t && (*t)["cls"] == "tab active detached";
  };
  bool turned = false;
  for (int i = 0; i < 5 && !turned; ++i) {
    command("[title=\"^one$\"] move position " + std::to_string(600 + 10 * i) + " px 500 px");
    turned = wait_strip(detached, 3s).has_value();
  }
  ASSERT_TRUE(turned) << "the tab did not turn detached; the window is at " << describe(con("one"));
  bar = own_bar();
  ASSERT_TRUE(bar);

  // Put back from the tab menu's last item: tiled again, as it was.
  snap = wait_strip([](const json& s) { return tab(s, "Term · one") != nullptr; });
  ASSERT_TRUE(snap);
  const json& at = (*tab(*snap, "Term · one"))["at"];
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
          auto c = con("one");
          return c && !c->floating;
        },
        10s);
    if (!tiled) testing::run_xdotool("key Escape");
  }
  EXPECT_TRUE(tiled) << "put back: one is at " << describe(con("one"));

  // The top dock: the bar goes to the top, and i3 keeps the tiles below it with its own gap.
  snap = wait_strip([](const json&) { return true; });
  ASSERT_TRUE(snap);
  click(*bar, (*snap)["dockT"]);
  ASSERT_TRUE(wait_until(
      [&] {
        bar = own_bar();
        return bar && bar->frame.y == 0 && bar->frame.h == kBarH;
      },
      20s))
      << "bar at " << describe(bar);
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
