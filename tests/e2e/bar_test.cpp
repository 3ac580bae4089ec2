// The tab bar as a user meets it: real lumbrex, real web views, other programs' windows from
// testwin, clicks and drags from xdotool, geometry read back from the X server, colours read
// from the screen. Screenshots of each scene are kept under build/e2e-screens/.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "accessible_menu.hpp"
#include "app_process.hpp"
#include "screen_capture.hpp"
#include "spawned.hpp"
#include "x11_keys.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::test {
namespace {

using nlohmann::json;
using platform::Rect;
using testing::key_is_free;
using testing::Probe;
using testing::Spawned;
using testing::TestWin;

const std::string kBarTitle = "Lumbrex";
constexpr int kBarX = 100, kBarY = 25, kBarW = 900, kBarH = 36;
constexpr int kDockHeight = 40;

// Runs in every bar page that the test names: reports the tab strip, the places of the controls
// and the stored bar list whenever any of them changes, so that the test can wait for a state
// and knows where to click.
const std::string kWatchStrip = R"JS(
  const snapshot = () => ({
    tabs: [...document.querySelectorAll('#tabs .tab')].map((t) => ({
      label: t.querySelector('.lbl').textContent,
      cls: t.className,
      icon: t.querySelector('.ico').tagName === 'IMG',
      at: centre(t),
      close: centre(t.querySelector('.tclose')),
    })),
    grip: centre(document.querySelector('.grip')),
    plus: centre(document.getElementById('plus')),
    gear: centre(document.getElementById('gear')),
    bars: localStorage.getItem('tc.bars'),
    barColour: document.documentElement.style.getPropertyValue('--bar'),
  });
  await watch('strip', snapshot);
)JS";

// Lets a test wait in the page until the test shows a window with this title: the page asks the
// window list, the same way the bar does.
const std::string kWaitForSignal = R"JS(
  const waitForSignal = async (title) => {
    for (;;) {
      const list = await lumbrex.invoke('list_windows');
      if (list.some((w) => w.title === title)) return;
      await new Promise((r) => setTimeout(r, 50));
    }
  };
)JS";

void xdotool(const std::string& args) { ASSERT_TRUE(testing::run_xdotool(args)) << args; }

// Keeps a picture of the whole screen for a person to look at; not part of any check.
void screenshot(const std::string& name) {
  if (!testing::capture_screen(name)) std::cerr << "no screenshot " << name << "\n";
}

// The colour of one screen pixel as 0xRRGGBB, read from the X server itself.
std::optional<std::uint32_t> screen_pixel(int x, int y) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return std::nullopt;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::optional<std::uint32_t> out;
  auto* r = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u), nullptr);
  if (r && xcb_get_image_data_length(r) >= 3) {
    const std::uint8_t* p = xcb_get_image_data(r);  // 32 bits per pixel, blue first
    out = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }
  std::free(r);
  xcb_disconnect(c);
  return out;
}

std::string hex(std::optional<std::uint32_t> v) {
  if (!v) return "none";
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06x", *v);
  return buf;
}

std::string describe(const std::optional<Rect>& r) {
  if (!r) return "none";
  return "(" + std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->w) +
         "x" + std::to_string(r->h) + ")";
}

const json* find_tab(const json& snap, const std::string& label) {
  for (const auto& t : snap["tabs"])
    if (t["label"] == label) return &t;
  return nullptr;
}

std::set<std::string> labels_of(const json& snap) {
  std::set<std::string> out;
  for (const auto& t : snap["tabs"]) out.insert(t["label"].get<std::string>());
  return out;
}

// The argv of every testwin started while TESTWIN_ARGV_FILE names this file, one per start.
std::vector<std::vector<std::string>> argv_records(const std::filesystem::path& file) {
  std::vector<std::vector<std::string>> out;
  std::istringstream lines(testing::read_file(file));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> argv;
    std::istringstream parts(line);
    for (std::string a; std::getline(parts, a, '\0');) argv.push_back(a);
    out.push_back(argv);
  }
  return out;
}

// The managed window whose WM_CLASS instance is this name, once it is mapped.
std::optional<std::int64_t> managed_window_of(Probe& probe, const std::string& instance) {
  xcb_connection_t* c = probe.conn();
  auto* list =
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, probe.root(), probe.atom("_NET_CLIENT_LIST"),
                                              XCB_ATOM_WINDOW, 0, 4096),
                             nullptr);
  std::optional<std::int64_t> out;
  if (list && list->format == 32) {
    auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(list));
    for (int i = 0; i < xcb_get_property_value_length(list) / 4 && !out; ++i) {
      auto* cls = xcb_get_property_reply(
          c, xcb_get_property(c, 0, ids[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
      if (cls && xcb_get_property_value_length(cls) > 0) {
        std::string v(static_cast<const char*>(xcb_get_property_value(cls)),
                      xcb_get_property_value_length(cls));
        if (v.substr(0, v.find('\0')) == instance && probe.viewable(ids[i])) out = ids[i];
      }
      std::free(cls);
    }
  }
  std::free(list);
  return out;
}

// Both extents properties of a window as "net=l,r,t,b gtk=l,r,t,b", for failure messages.
std::string extents_of(Probe& probe, std::int64_t id) {
  std::string out;
  for (const char* name : {"_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS"}) {
    xcb_connection_t* c = probe.conn();
    auto* r = xcb_get_property_reply(c,
                                     xcb_get_property(c, 0, static_cast<xcb_window_t>(id),
                                                      probe.atom(name), XCB_ATOM_CARDINAL, 0, 4),
                                     nullptr);
    out += std::string(out.empty() ? "" : " ") + (name[1] == 'N' ? "net=" : "gtk=");
    if (r && r->format == 32)
      for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
        out += (i ? "," : "") +
               std::to_string(static_cast<std::uint32_t*>(xcb_get_property_value(r))[i]);
    std::free(r);
  }
  return out;
}

class BarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto screen = screen_size();
    ASSERT_TRUE(screen);
    screen_ = *screen;
    // A dock along the bottom edge, so that the work area is not the whole screen.
    dock_ = std::make_unique<TestWin>(std::vector<std::string>{
        "--type", "dock", "--title", "e2e dock", "--pos",
        "0," + std::to_string(screen_.height - kDockHeight), "--size",
        std::to_string(screen_.width) + "x" + std::to_string(kDockHeight), "--strut",
        "0,0,0," + std::to_string(kDockHeight) + ",0,0,0,0,0,0,0," +
            std::to_string(screen_.width - 1)});
    ASSERT_TRUE(dock_->ok());
    home_.write("window-state.json",
                R"({"main": {"x": 100, "y": 25, "width": 900, "height": 36}})");
  }

  void TearDown() override {
    if (HasFailure() && app_) print_run(*app_);
  }

  AppProcess& app() {
    if (!app_) app_ = std::make_unique<AppProcess>(home_);
    return *app_;
  }

  void restart() {
    ASSERT_TRUE(app().send_signal(SIGTERM));
    ASSERT_EQ(app().wait_exit(), 0);
    app_.reset();
  }

  void registered(const std::string& json_text) { home_.write("registered.json", json_text); }

  // A copy of testwin under another name: the process name decides the registered record.
  std::filesystem::path program_named(const std::string& name) {
    auto dir = home_.home() / "bin";
    std::filesystem::create_directories(dir);
    auto path = dir / name;
    std::filesystem::copy_file(testing::testwin_path(), path,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  // The most recent strip report of the page, once it satisfies pred.
  std::optional<json> wait_strip(const std::function<bool(const json&)>& pred,
                                 Clock::duration timeout = 20s) {
    std::optional<json> latest;
    const std::string key = "[e2e] strip=";
    bool ok = wait_until(
        [&] {
          latest.reset();
          for (const auto& line : app().log_lines()) {
            auto at = line.find(key);
            if (at == std::string::npos) continue;
            auto v = json::parse(line.substr(at + key.size()), nullptr, false);
            if (v.is_object() && v.contains("ok") && v["ok"].is_object()) latest = v["ok"];
          }
          return latest && pred(*latest);
        },
        timeout);
    if (!ok && latest) std::cerr << "last strip: " << latest->dump() << "\n";
    return ok ? latest : std::nullopt;
  }

  // The main bar at its saved place, once its page has wired its controls.
  // Starts the program with the strip watch in the main page; its bar once it is up.
  std::optional<XWindow> start_watching() {
    app().set_eval_script(kWatchStrip);
    if (!app().start()) return std::nullopt;
    return main_bar();
  }

  std::optional<XWindow> main_bar() {
    if (!app().wait_for_log("[main] bar ready")) return std::nullopt;
    return app().wait_for_window(kBarTitle, [](const XWindow& w) {
      return w.x == kBarX && w.y == kBarY && w.width == kBarW && w.height == kBarH;
    });
  }

  // Where fill mode must put a window for a bar at this rectangle: from 2 above the bar's
  // bottom edge down to the bottom of the work area, as wide as the bar.
  Rect fill_below(int bx, int by, int bw, int bh) const {
    const int top = by + bh - 2;
    const int bottom = screen_.height - kDockHeight;
    return Rect{bx, top, bw, std::max(bottom - top, 120)};
  }

  // Drags the bar by its grip 150 right and 100 down; the bar where it ended up.
  std::optional<XWindow> drag_bar(const XWindow& bar, const json& snap) {
    const int gx = bar.x + snap["grip"]["x"].get<int>();
    const int gy = bar.y + snap["grip"]["y"].get<int>();
    std::string drag =
        "mousemove " + std::to_string(gx) + " " + std::to_string(gy) + " mousedown 1 sleep 0.3";
    for (int step = 1; step <= 10; ++step)
      drag += " mousemove " + std::to_string(gx + 15 * step) + " " +
              std::to_string(gy + 10 * step) + " sleep 0.05";
    drag += " sleep 0.2 mouseup 1";
    EXPECT_TRUE(testing::run_xdotool(drag)) << drag;
    auto moved = app().wait_for_window(kBarTitle, [&](const XWindow& w) {
      return w.height == kBarH && (w.x != bar.x || w.y != bar.y);
    });
    EXPECT_TRUE(moved) << "the bar did not move with the pointer";
    if (moved) {
      EXPECT_NEAR(moved->x, bar.x + 150, 2);
      EXPECT_NEAR(moved->y, bar.y + 100, 2);
    }
    return moved;
  }

  // Drags the bar and checks that the attached window followed it; the bar where it ended up.
  std::optional<XWindow> drag_bar_and_check_follow(const XWindow& bar, const json& snap,
                                                   const TestWin& attached) {
    auto moved = drag_bar(bar, snap);  // which says so when the bar did not move
    if (!moved) return std::nullopt;
    const Rect followed = fill_below(moved->x, moved->y, moved->width, moved->height);
    EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(attached.id()) == followed; }, 20s))
        << "after the drag at " << describe(probe_.frame_rect(attached.id())) << ", wanted "
        << describe(followed);
    return moved;
  }

  // Right-clicks the tab and returns its menu once it is on screen.
  std::optional<Rect> open_tab_menu(const XWindow& bar, const json& tab) {
    const int x = bar.x + tab["at"]["x"].get<int>(), y = bar.y + tab["at"]["y"].get<int>();
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3");
    std::optional<Rect> menu;
    wait_until([&] { return (menu = popup_at(x + 4, y + 4)).has_value(); }, 20s);
    return menu;
  }

  // Clicks the tab with this label, once the strip shows it; the strip as it was.
  std::optional<json> click_tab(const XWindow& bar, const std::string& label) {
    auto snap = wait_strip([&](const json& s) { return find_tab(s, label) != nullptr; });
    if (!snap) return std::nullopt;
    const json& t = *find_tab(*snap, label);
    xdotool("mousemove " + std::to_string(bar.x + t["at"]["x"].get<int>()) + " " +
            std::to_string(bar.y + t["at"]["y"].get<int>()) + " click 1");
    return snap;
  }

  bool tab_shows(const std::string& label, const std::string& cls) {
    return wait_strip([&](const json& s) {
             const json* t = find_tab(s, label);
             return t && (*t)["cls"] == cls;
           })
        .has_value();
  }

  // The window the main bar's durable record names, or 0 when it keeps none.
  std::int64_t recorded_window() {
    auto doc = json::parse(home_.read("page-state.json").value_or(""), nullptr, false);
    if (!doc.is_object() || !doc["tc.attached.main"].is_string()) return 0;
    auto record = json::parse(doc["tc.attached.main"].get<std::string>(), nullptr, false);
    return record.is_object() ? record.value("hwnd", std::int64_t{0}) : 0;
  }

  // The whole process group at once, as when the session goes down: nothing gets to write on
  // its way out.
  void kill_program() {
    ASSERT_EQ(::kill(-app().pid(), SIGKILL), 0);
    ASSERT_EQ(app().wait_exit(), 128 + SIGKILL);
    app_.reset();
  }

  // Starts the program again with the strip watch; its main bar once it is where it was left.
  std::optional<XWindow> start_again(int bar_x, int bar_y) {
    app().set_eval_script(kWatchStrip);
    if (!app().start() || !app().wait_for_log("[main] bar ready")) return std::nullopt;
    return app().wait_for_window(kBarTitle, [&](const XWindow& w) {
      return w.x == bar_x && w.y == bar_y && w.height == kBarH;
    });
  }

  ScreenSize screen_;
  std::unique_ptr<TestWin> dock_;
  TempHome home_;
  std::unique_ptr<AppProcess> app_;
  Probe probe_;
};

TEST_F(BarTest, RegisteredWindowsBecomeTabsThatAttachFollowTheDraggedBarAndDetach) {
  registered(R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true},)"
             R"({"id":"u2","name":"Off","match":"otherwin","enabled":false}])");
  TestWin editor(
      {"--title", "notes.txt - myproj - Editor", "--pos", "300,400", "--size", "400x300"});
  TestWin second({"--title", "Untitled", "--pos", "700,500"});
  TestWin other(program_named("otherwin"), {"--title", "not registered"});
  ASSERT_TRUE(editor.ok() && second.ok() && other.ok());

  auto bar = start_watching();
  ASSERT_TRUE(bar) << "main did not come back at its saved place";

  // Only the registered program's windows, labelled by the record and the title, with icons.
  auto snap = wait_strip([](const json& s) {
    return s["tabs"].size() == 2 && s["tabs"][0]["icon"] == true && s["tabs"][1]["icon"] == true;
  });
  ASSERT_TRUE(snap) << "two tabs with icons never showed";
  EXPECT_EQ(labels_of(*snap), (std::set<std::string>{"Editor · myproj", "Editor · Untitled"}));
  screenshot("bar-tabs");

  // A click puts the window below the bar, in fill mode, at exactly its place.
  const json* tab = find_tab(*snap, "Editor · myproj");
  ASSERT_TRUE(tab);
  xdotool("mousemove " + std::to_string(bar->x + (*tab)["at"]["x"].get<int>()) + " " +
          std::to_string(bar->y + (*tab)["at"]["y"].get<int>()) + " click 1");
  const Rect want = fill_below(kBarX, kBarY, kBarW, kBarH);
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(editor.id()) == want; }, 20s))
      << "placed at " << describe(probe_.frame_rect(editor.id())) << ", wanted " << describe(want);
  ASSERT_TRUE(wait_strip([](const json& s) {
    const json* t = find_tab(s, "Editor · myproj");
    return t && (*t)["cls"] == "tab active";
  }));
  screenshot("bar-attached");

  // Dragging the bar by its grip takes the window along.
  drag_bar_and_check_follow(*bar, *snap, editor);

  // Two more polls (each shows a new window's tab) leave the followed window attached.
  TestWin marker1({"--title", "marker one"});
  ASSERT_TRUE(wait_strip([](const json& s) { return find_tab(s, "Editor · marker one"); }));
  TestWin marker2({"--title", "marker two"});
  snap = wait_strip([](const json& s) { return find_tab(s, "Editor · marker two"); });
  ASSERT_TRUE(snap);
  const json* active = find_tab(*snap, "Editor · myproj");
  ASSERT_TRUE(active);
  EXPECT_EQ((*active)["cls"], "tab active");

  // Moved by hand: the tab turns detached at the next poll, and the window stays where it was put.
  xdotool("windowmove " + std::to_string(editor.id()) + " 400 300");
  EXPECT_TRUE(wait_strip([](const json& s) {
    const json* t = find_tab(s, "Editor · myproj");
    return t && (*t)["cls"] == "tab active detached";
  })) << "the tab never turned detached";
  screenshot("bar-detached");
}

TEST_F(BarTest, AFirstStartFindsLinuxProgramsByTheirExecutableNames) {
  // No registered.json: the default list decides, and it must know the programs by the names
  // their Linux packages give the executables.
  TestWin code(program_named("code"),
               {"--title", "main.cpp - lumbrex - Visual Studio Code", "--pos", "300,400"});
  TestWin chrome(program_named("chrome"), {"--title", "Inbox - Google Chrome", "--pos", "600,450"});
  ASSERT_TRUE(code.ok() && chrome.ok());
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json& s) {
    return s["tabs"].size() == 2 && s["tabs"][0]["icon"] == true && s["tabs"][1]["icon"] == true;
  });
  ASSERT_TRUE(snap) << "the default list did not find code and chrome";
  EXPECT_EQ(labels_of(*snap), (std::set<std::string>{"VS Code · lumbrex", "Chrome · Inbox"}));
  screenshot("bar-linux-defaults");

  // The first start made the Linux list the durable one.
  auto file = json::parse(home_.read("registered.json").value_or(""), nullptr, false);
  ASSERT_TRUE(file.is_array() && !file.empty());
  EXPECT_EQ(file[0]["match"], "code");

  const Rect below = fill_below(kBarX, kBarY, kBarW, kBarH);
  struct Target {
    std::string label;
    const TestWin& win;
  };
  // Each click attaches its window below the bar.
  for (const Target& t : {Target{"VS Code · lumbrex", code}, Target{"Chrome · Inbox", chrome}}) {
    const json* tab = find_tab(*snap, t.label);
    ASSERT_TRUE(tab) << t.label;
    xdotool("mousemove " + std::to_string(bar->x + (*tab)["at"]["x"].get<int>()) + " " +
            std::to_string(bar->y + (*tab)["at"]["y"].get<int>()) + " click 1");
    EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(t.win.id()) == below; }, 10s))
        << t.label << " placed at " << describe(probe_.frame_rect(t.win.id())) << ", wanted "
        << describe(below);
    const bool active = wait_strip([&](const json& s) {
                          const json* now = find_tab(s, t.label);
                          return now && (*now)["cls"] == "tab active";
                        }).has_value();
    EXPECT_TRUE(active) << t.label << " never turned active";
  }
  screenshot("bar-linux-defaults-attached");
}

TEST_F(BarTest, TabsFollowTheDesktopAtOnceWithoutWaitingForThePoll) {
  registered(R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
  TestWin editor({"--title", "first", "--pos", "300,400", "--size", "400x300"});
  ASSERT_TRUE(editor.ok());
  // A poll of ten minutes: whatever the strip shows after its first poll came by push.
  home_.write("page-start.js", "globalThis.__lumbrexTest = { pollMs: 600000 };");
  app().set_env("LUMBREX_TEST_PAGE_START", (home_.data_dir() / "page-start.js").string());
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json& s) { return find_tab(s, "Editor · first"); });
  ASSERT_TRUE(snap);

  {
    TestWin arrives({"--title", "arrives"});
    EXPECT_TRUE(wait_strip([](const json& s) { return find_tab(s, "Editor · arrives"); }, 20s))
        << "a new window's tab waited for the poll";
  }
  EXPECT_TRUE(wait_strip([](const json& s) { return !find_tab(s, "Editor · arrives"); }, 20s))
      << "a closed window's tab waited for the poll";

  // The program's own placements are no user's moves: the window stays attached through them.
  const json* tab = find_tab(*snap, "Editor · first");
  xdotool("mousemove " + std::to_string(bar->x + (*tab)["at"]["x"].get<int>()) + " " +
          std::to_string(bar->y + (*tab)["at"]["y"].get<int>()) + " click 1");
  EXPECT_TRUE(wait_until(
      [&] { return probe_.frame_rect(editor.id()) == fill_below(kBarX, kBarY, kBarW, kBarH); },
      20s));
  drag_bar_and_check_follow(*bar, *snap, editor);
  // A poll after the follow's own events: a new window's tab shows once it has run.
  TestWin marker({"--title", "marker"});
  snap = wait_strip([](const json& s) { return find_tab(s, "Editor · marker"); }, 20s);
  ASSERT_TRUE(snap);
  EXPECT_EQ((*find_tab(*snap, "Editor · first"))["cls"], "tab active");

  // A hand move detaches at once.
  xdotool("windowmove " + std::to_string(editor.id()) + " 400 300");
  EXPECT_TRUE(wait_strip(
      [](const json& s) {
        const json* t = find_tab(s, "Editor · first");
        return t && (*t)["cls"] == "tab active detached";
      },
      20s))
      << "the hand move waited for the poll";
}

// Holds the page's window list between a poll and the next one: while the gate is shut the
// page's list_windows waits, so a window closed meanwhile keeps its tab, as it does when it
// closes between a poll and the user's click. The test opens a window titled "release" to open
// the gate again.
const std::string kHoldList = R"JS(
  const native = await import('./lib/native.js');
  let gate = null;
  native.setBridge(Object.assign({}, lumbrex, {
    invoke: (cmd, args) => (cmd === 'list_windows' && gate ? gate.then(() => lumbrex.invoke(cmd, args))
                                                          : lumbrex.invoke(cmd, args)),
  }));
  (async () => {
    while (document.querySelectorAll('#tabs .tab').length < 2) await new Promise((r) => setTimeout(r, 50));
    let open;
    gate = new Promise((r) => (open = r));
    report('held', true);
    await waitForSignal('release');
    gate = null;
    open();
  })();
)JS";

// The window under the point, as xdotool finds it (the window manager's frame, for a framed
// one); 0 when none.
std::int64_t window_at(int x, int y) {
  const std::string cmd = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                          " getmouselocation --shell";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  auto at = out.find("WINDOW=");
  return at == std::string::npos ? 0 : std::atoll(out.c_str() + at + 7);
}

TEST_F(BarTest, AFailedAttachShowsItsHintUnderTheBarUntilTheNextRenderClearsIt) {
  registered(R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
  std::optional<TestWin> gone(TestWin({"--title", "gone soon", "--pos", "600,500"}));
  TestWin stays({"--title", "stays", "--undecorated", "--pos", "100,50", "--size", "900x400"});
  ASSERT_TRUE(gone->ok() && stays.ok());
  app().set_eval_script(kWaitForSignal + kHoldList + kWatchStrip);
  ASSERT_TRUE(app().start());
  auto bar = main_bar();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(app().wait_for_report("held"));
  auto snap = wait_strip([](const json& s) { return find_tab(s, "Editor · gone soon"); });
  ASSERT_TRUE(snap);

  const std::int64_t gone_id = gone->id();
  gone.reset();
  ASSERT_TRUE(wait_until([&] { return !probe_.exists(gone_id); }, 20s));
  const json* tab = find_tab(*snap, "Editor · gone soon");
  xdotool("mousemove " + std::to_string(bar->x + (*tab)["at"]["x"].get<int>()) + " " +
          std::to_string(bar->y + (*tab)["at"]["y"].get<int>()) + " click 1");

  // The failure's text, in a line of its own right under the bar and as wide as it.
  const std::string text = "배치 오류: 대상 창이 이미 닫혔습니다";
  auto hint = app().wait_for_window(text);
  ASSERT_TRUE(hint) << "the hint never showed on screen";
  EXPECT_EQ(hint->x, bar->x);
  EXPECT_EQ(hint->y, bar->y + kBarH);
  EXPECT_EQ(hint->width, bar->width);
  EXPECT_GT(hint->height, 10);
  auto still = app().wait_for_window(kBarTitle);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->height, kBarH) << "the hint made the bar taller";
  EXPECT_EQ(probe_.frame_rect(stays.id()), (Rect{100, 50, 900, 400})) << "the hint moved a window";
  // It stays over the window below it, even one brought to the front.
  probe_.activate(stays.id());
  ASSERT_TRUE(wait_until([&] {
    auto active = probe_.property32(probe_.root(), probe_.atom("_NET_ACTIVE_WINDOW"));
    return !active.empty() && active[0] == stays.id();
  }));
  auto dark = [](std::optional<std::uint32_t> px) {
    return px && (*px >> 16 & 0xff) < 0x40 && (*px >> 8 & 0xff) < 0x40 && (*px & 0xff) < 0x40;
  };
  EXPECT_TRUE(dark(screen_pixel(hint->x + 3, hint->y + 2)))
      << "the window brought to the front covers the hint: "
      << hex(screen_pixel(hint->x + 3, hint->y + 2));
  // The pointer goes through the line to the window below it.
  const std::int64_t below = window_at(bar->x + 450, hint->y + hint->height + 100);
  EXPECT_NE(below, 0);
  EXPECT_EQ(window_at(bar->x + 450, hint->y + hint->height / 2), below);
  (void)testing::capture_screen(
      "bar-hint", testing::Area{bar->x - 10, bar->y - 10, bar->width + 20, kBarH + 60});

  // It goes with its bar only: a close request from outside leaves it to follow the bar, and
  // it goes while the bar is minimised.
  ASSERT_TRUE(app().request_close(hint->id));
  auto moved = drag_bar(*bar, *snap);
  ASSERT_TRUE(moved);
  EXPECT_TRUE(app().wait_for_window(text, [&](const XWindow& w) {
    return w.x == moved->x && w.y == moved->y + kBarH && w.width == moved->width;
  })) << "the hint did not follow the bar";
  auto hint_shown = [&] {
    for (const auto& w : app().windows())
      if (w.title == text) return true;
    return false;
  };
  probe_.minimize(moved->id);
  EXPECT_TRUE(wait_until([&] { return !hint_shown(); }, 20s)) << "the hint outlived its bar";
  probe_.restore(moved->id);
  EXPECT_TRUE(wait_until(hint_shown, 20s)) << "the hint did not come back with its bar";

  // The next render of the page clears the hint, and the line goes with it.
  TestWin release({"--title", "release", "--pos", "600,600"});
  ASSERT_TRUE(release.ok());
  EXPECT_TRUE(wait_until([&] { return !hint_shown(); }, 20s))
      << "the hint stayed after the next render";
  EXPECT_TRUE(wait_strip([](const json& s) { return find_tab(s, "Editor · release"); }));
}

TEST_F(BarTest, AWindowWhosePushTheBarMissedStillBecomesATab) {
  registered(R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
  TestWin first({"--title", "first"});
  ASSERT_TRUE(first.ok());
  // The page says when it has the press: its own handler holds the bar in the same dispatch.
  app().set_eval_script(R"JS(
    document.addEventListener('pointerdown', () => report('pressed', true), { capture: true });
  )JS" + kWatchStrip);
  ASSERT_TRUE(app().start());
  auto bar = main_bar();
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json& s) { return s["tabs"].size() == 1; });
  ASSERT_TRUE(snap);

  // While the bar is held by its grip the page reads nothing, so the push of a window opened
  // meanwhile is lost on it; let go once the native side has seen that and pushed again. The
  // window opens once the page holds the bar: on a busy machine the press may reach the page
  // after the push did.
  const int gx = bar->x + (*snap)["grip"]["x"].get<int>();
  const int gy = bar->y + (*snap)["grip"]["y"].get<int>();
  xdotool("mousemove " + std::to_string(gx) + " " + std::to_string(gy) + " mousedown 1");
  ASSERT_TRUE(app().wait_for_report("pressed")) << "the page never had the press on its grip";
  TestWin missed({"--title", "missed"});
  ASSERT_TRUE(missed.ok());
  const bool reminded = app().wait_for_log("windows-changed again: main").has_value();
  xdotool("mouseup 1");
  ASSERT_TRUE(reminded) << "the native side never pushed again to a bar that had not read";
  EXPECT_TRUE(wait_strip([](const json& s) { return find_tab(s, "Editor · missed"); }))
      << "the window never became a tab before the page's own safety poll";
}

TEST_F(BarTest, CloseMarkClosesOrMinimisesByTheProgramsRecord) {
  registered(
      R"([{"id":"u1","name":"Closer","match":"testwin","enabled":true},)"
      R"({"id":"u2","name":"Keeper","match":"keepwin","enabled":true,"closeAction":"minimize"}])");
  TestWin closer({"--title", "closer"});
  TestWin keeper(program_named("keepwin"), {"--title", "keeper"});
  ASSERT_TRUE(closer.ok() && keeper.ok());
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json& s) { return s["tabs"].size() == 2; });
  ASSERT_TRUE(snap);

  // The mark shows on hover: point at it first, then click.
  auto click_close = [&](const json& tab) {
    const std::string at = std::to_string(bar->x + tab["close"]["x"].get<int>()) + " " +
                           std::to_string(bar->y + tab["close"]["y"].get<int>());
    xdotool("mousemove " + at + " sleep 0.2 click 1");
  };

  const json* keeper_tab = find_tab(*snap, "Keeper · keeper");
  ASSERT_TRUE(keeper_tab);
  click_close(*keeper_tab);
  EXPECT_TRUE(
      wait_until([&] { return probe_.has_state(keeper.id(), "_NET_WM_STATE_HIDDEN"); }, 20s))
      << "the keeper window was not minimised";
  EXPECT_TRUE(probe_.exists(keeper.id()));

  // The minimised window's tab goes and the strip closes up: the closer's mark is where the strip
  // without it puts it.
  snap = wait_strip([](const json& s) {
    return s["tabs"].size() == 1 && find_tab(s, "Closer · closer") != nullptr;
  });
  ASSERT_TRUE(snap);
  const json* closer_tab = find_tab(*snap, "Closer · closer");
  ASSERT_TRUE(closer_tab);
  click_close(*closer_tab);
  EXPECT_TRUE(wait_until([&] { return closer.exited(); }, 20s))
      << "the closer window did not close";
  EXPECT_TRUE(wait_strip([](const json& s) { return find_tab(s, "Closer · closer") == nullptr; }));
  EXPECT_FALSE(keeper.exited());
}

TEST_F(BarTest, PlusOpensABarThatIsRememberedAndComesBackAfterARestart) {
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json&) { return true; });
  ASSERT_TRUE(snap);

  xdotool("mousemove " + std::to_string(bar->x + (*snap)["plus"]["x"].get<int>()) + " " +
          std::to_string(bar->y + (*snap)["plus"]["y"].get<int>()) + " click 1");

  // The new bar opens 36 right and 44 down of the main bar, and its label is stored.
  auto extra = app().wait_for_window(kBarTitle, [](const XWindow& w) {
    return w.x == kBarX + 36 && w.y == kBarY + 44 && w.height == kBarH && w.width == kBarW;
  });
  ASSERT_TRUE(extra) << "no new bar at +36,+44";
  snap = wait_strip([](const json& s) { return s["bars"].is_string(); });
  ASSERT_TRUE(snap);
  auto bars = json::parse((*snap)["bars"].get<std::string>(), nullptr, false);
  ASSERT_TRUE(bars.is_array() && bars.size() == 1) << (*snap)["bars"];
  const std::string label = bars[0].get<std::string>();
  EXPECT_TRUE(app().wait_for_log("[" + label + "] bar ready")) << label;
  // No program runs: each bar says so in a hint line of its own, under itself.
  EXPECT_TRUE(wait_until(
      [&] {
        std::set<std::pair<int, int>> hints;
        for (const auto& w : app().windows())
          if (w.title.starts_with("등록된 프로그램의 실행 창이 없습니다")) hints.insert({w.x, w.y});
        return hints == std::set<std::pair<int, int>>{{kBarX, kBarY + kBarH},
                                                      {kBarX + 36, kBarY + 44 + kBarH}};
      },
      20s))
      << "not one hint under each bar";
  screenshot("bar-plus");

  // The shell saves its position while it runs; the next start brings the bar back there.
  restart();
  ASSERT_TRUE(app().start());
  EXPECT_TRUE(app().wait_for_log("[" + label + "] bar ready", 40s)) << label << " not restored";
  EXPECT_TRUE(app().wait_for_window(kBarTitle, [](const XWindow& w) {
    return w.x == kBarX + 36 && w.y == kBarY + 44 && w.height == kBarH;
  })) << "the restored bar is not where it was";
}

// A bar made just before the program is killed comes back at the next start: the list of bars
// is on disk by the time the new bar exists, not once page storage gets written.
TEST_F(BarTest, ABarMadeJustBeforeAKillComesBack) {
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json&) { return true; });
  ASSERT_TRUE(snap);
  auto bars_shown = [&] {
    auto windows = app().windows();
    return std::count_if(windows.begin(), windows.end(),
                         [](const XWindow& w) { return w.title == kBarTitle; });
  };
  auto extra_ready = [&] {
    for (const auto& line : app().log_lines())
      if (line.find("[bar-") != std::string::npos && line.ends_with("] bar ready")) return true;
    return false;
  };

  xdotool("mousemove " + std::to_string(bar->x + (*snap)["plus"]["x"].get<int>()) + " " +
          std::to_string(bar->y + (*snap)["plus"]["y"].get<int>()) + " click 1");
  ASSERT_TRUE(wait_until([&] { return bars_shown() == 2; }, 20s)) << "no new bar";
  // The whole process group, as when the session goes down: WebKit's own processes, which keep
  // page storage, get no chance to write it on their way out.
  ASSERT_EQ(::kill(-app().pid(), SIGKILL), 0);
  ASSERT_EQ(app().wait_exit(), 128 + SIGKILL);
  app_.reset();

  ASSERT_TRUE(app().start());
  EXPECT_TRUE(wait_until(extra_ready, 40s)) << "the new bar was not restored";
  EXPECT_TRUE(wait_until([&] { return bars_shown() == 2; }, 20s));
}

TEST_F(BarTest, ThemeAndRandomModeChangeTheBarsColours) {
  // The settings window changes the theme, as its theme list does; the bar hears of it through
  // the storage the pages share.
  app().set_eval_script(kWaitForSignal + R"JS(
    if (location.pathname.endsWith('settings.html')) {
      localStorage.setItem('tc.theme', 'forest');
      await waitForSignal('e2e random');
      localStorage.setItem('tc.themeMode', 'random');
    }
  )JS",
                        {"main", "settings"});
  ASSERT_TRUE(app().start());
  auto bar = main_bar();
  ASSERT_TRUE(bar);

  // A spot of the bar's own background (no tab there: nothing is registered), and its accent line.
  const int px = bar->x + 450, py = bar->y + 6, ly = bar->y + kBarH - 1;
  auto colours_are = [&](std::uint32_t background, std::uint32_t accent) {
    return wait_until(
        [&] { return screen_pixel(px, py) == background && screen_pixel(px, ly) == accent; }, 20s);
  };

  EXPECT_TRUE(colours_are(0x1f2b26, 0x3ecf8e))
      << "forest expected, bar " << hex(screen_pixel(px, py)) << " line "
      << hex(screen_pixel(px, ly));
  screenshot("bar-theme-forest");

  // In random mode the main bar takes the theme of its label's hash: sky.
  TestWin signal({"--title", "e2e random"});
  EXPECT_TRUE(colours_are(0xe8f0fb, 0x2f6fe0))
      << "sky expected, bar " << hex(screen_pixel(px, py)) << " line " << hex(screen_pixel(px, ly));
  screenshot("bar-theme-random");
}

TEST_F(BarTest, GearShowsTheSettingsWindowWhichOnlyHidesWhenClosed) {
  const std::string kSettingsTitle = "Lumbrex 설정";
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json&) { return true; });
  ASSERT_TRUE(snap);
  auto click_gear = [&] {
    xdotool("mousemove " + std::to_string(bar->x + (*snap)["gear"]["x"].get<int>()) + " " +
            std::to_string(bar->y + (*snap)["gear"]["y"].get<int>()) + " click 1");
  };

  click_gear();
  auto settings = app().wait_for_window(kSettingsTitle);
  ASSERT_TRUE(settings) << "the gear did not show the settings window";

  ASSERT_TRUE(app().request_close(settings->id));
  EXPECT_TRUE(wait_until(
      [&] {
        for (const auto& w : app().windows())
          if (w.title == kSettingsTitle) return false;
        return true;
      },
      20s))
      << "the settings window stayed on screen";
  EXPECT_TRUE(app().running());

  click_gear();
  auto again = app().wait_for_window(kSettingsTitle);
  ASSERT_TRUE(again) << "the settings window did not come back";
  EXPECT_EQ(again->id, settings->id) << "closing destroyed the settings window";
}

TEST_F(BarTest, TabsReorderByDragAndKeysJumpToThemInStripOrder) {
  registered(R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
  TestWin a({"--title", "aa", "--pos", "300,400", "--size", "300x200"});
  TestWin b({"--title", "bb", "--pos", "350,420", "--size", "300x200"});
  TestWin c({"--title", "cc", "--pos", "400,440", "--size", "300x200"});
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  // Once the test shows its signal window, the page switches the keys to Super.
  app().set_eval_script(kWaitForSignal + R"JS(
    (async () => {
      await waitForSignal('e2e super');
      report('super', await lumbrex.hotkeys.set({ enabled: true, modifier: 'super' }));
    })();
  )JS" + kWatchStrip);
  ASSERT_TRUE(app().start());
  auto bar = main_bar();
  ASSERT_TRUE(bar);
  auto order_is = [](const std::vector<std::string>& want) {
    return [want](const json& s) {
      std::vector<std::string> got;
      for (const auto& t : s["tabs"]) got.push_back(t["label"].get<std::string>());
      return got == want;
    };
  };
  auto snap = wait_strip([](const json& s) { return s["tabs"].size() == 3; });
  ASSERT_TRUE(snap);
  std::vector<std::string> first;
  for (const auto& t : (*snap)["tabs"]) first.push_back(t["label"].get<std::string>());

  // The window manager keeps Ctrl+Alt+Left and Right for its desktops: said once, left alone.
  EXPECT_TRUE(app().wait_for_log("hotkeys held by another program: Ctrl+Alt+Left, Ctrl+Alt+Right"));

  // Drag the first tab past the third: it lands last, and no window was attached by it.
  const json& t0 = (*snap)["tabs"][0];
  const json& t2 = (*snap)["tabs"][2];
  const int y = bar->y + t0["at"]["y"].get<int>();
  const int x0 = bar->x + t0["at"]["x"].get<int>();
  const int x2 = bar->x + t2["at"]["x"].get<int>() + 30;
  std::string drag = "mousemove " + std::to_string(x0) + " " + std::to_string(y) + " mousedown 1";
  for (int step = 1; step <= 10; ++step)
    drag += " mousemove " + std::to_string(x0 + (x2 - x0) * step / 10) + " " + std::to_string(y) +
            " sleep 0.03";
  drag += " sleep 0.1 mouseup 1";
  std::map<std::string, const TestWin*> by_label = {
      {"Editor · aa", &a}, {"Editor · bb", &b}, {"Editor · cc", &c}};
  const auto before = probe_.frame_rect(by_label[first[0]]->id());
  xdotool(drag);
  snap = wait_strip(order_is({first[1], first[2], first[0]}), 20s);
  ASSERT_TRUE(snap) << "the dragged tab did not land last";
  screenshot("bar-reordered");

  // Ctrl+Alt+1 attaches the window of what is now the first tab; the dragged one stays put.
  const Rect below = fill_below(kBarX, kBarY, kBarW, kBarH);
  const TestWin* now_first = by_label[first[1]];
  xdotool("key ctrl+alt+1");
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(now_first->id()) == below; }, 20s))
      << "Ctrl+Alt+1 did not attach " << first[1];
  EXPECT_EQ(probe_.frame_rect(by_label[first[0]]->id()), before);

  // With Super chosen, Super+Right goes on to the next tab.
  TestWin signal({"--title", "e2e super"});
  auto super = app().wait_for_report("super");
  ASSERT_TRUE(super);
  EXPECT_EQ((*super)["ok"]["held"], json::array()) << super->dump();
  xdotool("key super+Right");
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(by_label[first[2]]->id()) == below; }, 20s))
      << "Super+Right did not attach " << first[2];
  // The old keys went back when the choice changed, and none is held after the exit.
  EXPECT_TRUE(key_is_free(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, '3'));
  EXPECT_FALSE(key_is_free(XCB_MOD_MASK_4, '3'));
  restart();
  EXPECT_TRUE(key_is_free(XCB_MOD_MASK_4, '3'));
}

TEST_F(BarTest, TabMenuStartsASecondInstanceOfTheTabsProgram) {
  const auto argv_file = home_.home() / "argv.log";
  // Every testwin started from here on, by the test or by the program, records its argv.
  setenv("TESTWIN_ARGV_FILE", argv_file.c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("TESTWIN_ARGV_FILE"); }
  } unset;
  registered(R"([{"id":"u1","name":"Browser","match":"chrome","enabled":true}])");
  const auto program = program_named("chrome");
  TestWin browser(program, {"--title", "start page", "--pos", "300,400"});
  ASSERT_TRUE(browser.ok());
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json& s) { return find_tab(s, "Browser · start page"); });
  ASSERT_TRUE(snap);
  const json& tab = *find_tab(*snap, "Browser · start page");

  // Right-click, then the second of the menu's two items, "시크릿 창".
  auto open_menu = [&] { return open_tab_menu(*bar, tab); };
  auto menu = open_menu();
  ASSERT_TRUE(menu) << "no menu at the pointer";
  screenshot("tab-menu");
  xdotool("mousemove " + std::to_string(menu->x + 20) + " " +
          std::to_string(menu->y + menu->h * 3 / 4) + " click 1");
  const std::vector<std::string> want = {program.string(), "--incognito"};
  EXPECT_TRUE(wait_until([&] { return argv_records(argv_file).size() >= 2; }, 20s))
      << "no second instance started";
  auto records = argv_records(argv_file);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], want);
  EXPECT_TRUE(app().wait_for_log("[INFO] tab menu: open -na " + program.string() + " --incognito"));

  // The program's file is gone: the launch fails with its line, and the bar goes on.
  std::filesystem::remove(program);
  menu = open_menu();
  ASSERT_TRUE(menu) << "no menu the second time";
  xdotool("mousemove " + std::to_string(menu->x + 20) + " " +
          std::to_string(menu->y + menu->h / 4) + " click 1");
  EXPECT_TRUE(app().wait_for_log("[ERROR] tab menu open 실패 "));
  EXPECT_EQ(argv_records(argv_file).size(), 2u);
  TestWin later(program_named("chrome2"), {"--title", "later"});
  EXPECT_TRUE(wait_strip([](const json& s) { return find_tab(s, "Browser · later"); }));
}

TEST_F(BarTest, TabMenuPutsAnAttachedWindowBackAtItsOwnRectangle) {
  registered(R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
  TestWin placed({"--title", "placed", "--pos", "300,400", "--size", "400x300"});
  TestWin never({"--title", "never", "--pos", "500,450", "--size", "300x200"});
  ASSERT_TRUE(placed.ok() && never.ok());
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json& s) { return s["tabs"].size() == 2; });
  ASSERT_TRUE(snap);
  auto open_menu = [&](const std::string& label) {
    return open_tab_menu(*bar, *find_tab(*snap, label));
  };
  const auto own = probe_.frame_rect(placed.id());
  ASSERT_TRUE(own);

  // Never placed by the program: its menu has only the page's item.
  auto plain = open_menu("Editor · never");
  ASSERT_TRUE(plain) << "no menu for the never-attached window";
  xdotool("key Escape");
  ASSERT_TRUE(wait_until([&] { return !popup_at(plain->x + 4, plain->y + 4); }, 20s));

  // Attached in fill mode, then put back from its menu's last item.
  const json& tab = *find_tab(*snap, "Editor · placed");
  xdotool("mousemove " + std::to_string(bar->x + tab["at"]["x"].get<int>()) + " " +
          std::to_string(bar->y + tab["at"]["y"].get<int>()) + " click 1");
  const Rect below = fill_below(kBarX, kBarY, kBarW, kBarH);
  ASSERT_TRUE(wait_until([&] { return probe_.frame_rect(placed.id()) == below; }, 20s));
  ASSERT_TRUE(wait_strip([](const json& s) {
    const json* t = find_tab(s, "Editor · placed");
    return t && (*t)["cls"] == "tab active";
  }));
  auto menu = open_menu("Editor · placed");
  ASSERT_TRUE(menu) << "no menu for the attached window";
  EXPECT_GT(menu->h, plain->h) << "the attached window's menu has no put-back item";
  screenshot("tab-menu-put-back");
  xdotool("mousemove " + std::to_string(menu->x + 30) + " " +
          std::to_string(menu->y + menu->h - 14) + " click 1");
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(placed.id()) == own; }, 20s))
      << "put back at " << describe(probe_.frame_rect(placed.id())) << ", wanted " << describe(own);
  EXPECT_TRUE(wait_strip([](const json& s) {
    const json* t = find_tab(s, "Editor · placed");
    return t && (*t)["cls"] == "tab active detached";
  })) << "the tab did not turn detached";
}

// The menu as a screen reader reads it: the page's item and the put-back item in the session's
// language, English for an English session, the texts as written for a C one.
TEST_F(BarTest, TheTabMenuSpeaksTheSessionsLanguage) {
  if (!testing::accessibility_on()) GTEST_SKIP() << "the accessibility bus is off (NO_AT_BRIDGE)";
  registered(R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
  TestWin placed({"--title", "placed", "--pos", "300,400", "--size", "400x300"});
  ASSERT_TRUE(placed.ok());
  const auto own = probe_.frame_rect(placed.id());
  struct Case {
    const char* lang;
    std::vector<std::string> items;
  };
  const Case cases[] = {{"en_US.UTF-8", {"Open New Window", "Put Back Where It Was"}},
                        {"C.UTF-8", {"새 창 열기", "원래 위치로 되돌리기"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    app().set_env("LANG", c.lang);
    auto bar = start_watching();
    ASSERT_TRUE(bar);
    // Attached, so that the menu has its put-back item too.
    auto snap = click_tab(*bar, "Editor · placed");
    ASSERT_TRUE(snap);
    ASSERT_TRUE(tab_shows("Editor · placed", "tab active"));
    auto menu = open_tab_menu(*bar, *find_tab(*snap, "Editor · placed"));
    ASSERT_TRUE(menu) << "no menu at the pointer";
    std::vector<std::string> items;
    EXPECT_TRUE(wait_until(
        [&] { return (items = testing::shown_menu_items(app().pid())) == c.items; }, 20s))
        << "the menu reads " << ::testing::PrintToString(items);
    // Its last item puts the window back, so that the next run starts from none attached.
    xdotool("mousemove " + std::to_string(menu->x + 30) + " " +
            std::to_string(menu->y + menu->h - 14) + " click 1");
    EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(placed.id()) == own; }, 20s));
    EXPECT_TRUE(tab_shows("Editor · placed", "tab active detached"));
    restart();
  }
}

// What most desktops run: GTK 3 and GTK 4 programs that draw their own decorations, and, under
// a compositing window manager (scripts/with-display --wm xfwm4), their shadows inside their own
// windows, beside a program the window manager decorates. Each sits flush under the bar by
// what the user sees of it; under openbox the same paths hold with no shadow.
TEST_F(BarTest, ClientSideDecoratedWindowsAttachFollowAndDetachByTheirVisibleFrames) {
  registered(R"([{"id":"u1","name":"Editor","match":"gedit","enabled":true},)"
             R"({"id":"u2","name":"Calc","match":"gnome-calculator","enabled":true,)"
             R"("sizeMode":"keep","align":"right"},)"
             R"({"id":"u3","name":"Plain","match":"testwin","enabled":true}])");
  const bool compositing =
      std::getenv("LUMBREX_TEST_WM") && std::string(std::getenv("LUMBREX_TEST_WM")) == "xfwm4";
  const auto apps_home = home_.home() / "apps";
  std::filesystem::create_directories(apps_home);
  std::filesystem::create_directories(apps_home / "docs");
  const auto doc = apps_home / "docs" / "notes.txt";
  std::ofstream(doc) << "visible frames\n";
  Spawned gedit({"gedit", "--standalone", doc.string()}, testing::desktop_program_env(apps_home));
  Spawned calc({"gnome-calculator"}, testing::desktop_program_env(apps_home));
  TestWin plain({"--title", "plain", "--pos", "600,500", "--size", "400x300"});
  ASSERT_TRUE(gedit.ok() && calc.ok() && plain.ok());
  std::optional<std::int64_t> editor, calculator;
  ASSERT_TRUE(wait_until(
      [&] {
        editor = managed_window_of(probe_, "gedit");
        calculator = managed_window_of(probe_, "gnome-calculator");
        return editor && calculator;
      },
      60s))
      << "gedit or gnome-calculator never showed a window";
  if (compositing) {
    // The point of the exercise: both draw a shadow inside their windows.
    for (auto id : {*editor, *calculator})
      ASSERT_TRUE(wait_until(
          [&] {
            auto v = probe_.visible_frame(id);
            auto x = probe_.frame_rect(id);
            return v && x && v->w < x->w;
          },
          20s))
          << extents_of(probe_, id);
  }

  auto bar = start_watching();
  ASSERT_TRUE(bar);
  auto snap = wait_strip([](const json& s) { return s["tabs"].size() == 3; }, 60s);
  ASSERT_TRUE(snap) << "three tabs never showed";
  auto click_tab = [&](const std::string& prefix) {
    for (const auto& t : (*snap)["tabs"])
      if (t["label"].get<std::string>().starts_with(prefix)) {
        xdotool("mousemove " + std::to_string(bar->x + t["at"]["x"].get<int>()) + " " +
                std::to_string(bar->y + t["at"]["y"].get<int>()) + " click 1");
        return;
      }
    ADD_FAILURE() << "no tab " << prefix;
  };
  auto placed = [&](std::int64_t id, const Rect& want, const char* what) {
    EXPECT_TRUE(wait_until([&] { return probe_.visible_frame(id) == want; }, 15s))
        << what << ": visible at " << describe(probe_.visible_frame(id)) << " ("
        << extents_of(probe_, id) << "), wanted " << describe(want);
  };
  const Rect fill = fill_below(kBarX, kBarY, kBarW, kBarH);

  // Keep: the calculator's visible size stays, its right edge on the bar's.
  const auto calc_own = probe_.visible_frame(*calculator);
  ASSERT_TRUE(calc_own);
  click_tab("Calc · ");
  placed(*calculator, {kBarX + kBarW - calc_own->w, kBarY + kBarH - 2, calc_own->w, calc_own->h},
         "keep");
  screenshot("csd-attach-keep-calculator");

  click_tab("Plain · ");
  placed(plain.id(), fill, "server-decorated fill");
  screenshot("csd-attach-fill-server-decorated");

  const auto editor_own = probe_.visible_frame(*editor);
  ASSERT_TRUE(editor_own);
  click_tab("Editor · ");
  placed(*editor, fill, "gedit fill");
  ASSERT_TRUE(wait_strip([](const json& s) {
    for (const auto& t : s["tabs"])
      if (t["label"].get<std::string>().starts_with("Editor · ")) return t["cls"] == "tab active";
    return false;
  }));
  screenshot("csd-attach-fill-gedit");

  // The bar dragged: the editor follows by its visible frame.
  auto moved = drag_bar(*bar, *snap);
  ASSERT_TRUE(moved);
  placed(*editor, fill_below(moved->x, moved->y, moved->width, moved->height), "follow");
  screenshot("csd-followed-gedit");

  // Moved by hand: detached, and left where the user put it.
  xdotool("windowmove " + std::to_string(*editor) + " 500 300");
  EXPECT_TRUE(wait_strip([](const json& s) {
    for (const auto& t : s["tabs"])
      if (t["label"].get<std::string>().starts_with("Editor · "))
        return t["cls"] == "tab active detached";
    return false;
  })) << "the tab never turned detached";
  const auto by_hand = probe_.visible_frame(*editor);

  // Undo from the tab menu's last item: the visible frame it had before the first attach.
  snap = wait_strip([](const json& s) { return s["tabs"].size() == 3; });
  ASSERT_TRUE(snap);
  std::optional<Rect> menu;
  for (const auto& t : (*snap)["tabs"])
    if (t["label"].get<std::string>().starts_with("Editor · ")) menu = open_tab_menu(*moved, t);
  ASSERT_TRUE(menu) << "no menu for the editor";
  xdotool("mousemove " + std::to_string(menu->x + 30) + " " +
          std::to_string(menu->y + menu->h - 14) + " click 1");
  placed(*editor, *editor_own, "put back");
  EXPECT_NE(by_hand, editor_own);
  screenshot("csd-put-back-gedit");
}

// The window a bar held comes back to it when the program starts again, whether it was killed
// or quit: attached, following the bar, and the put-back still knows where it stood before the
// bar first took it.
TEST_F(BarTest, TheAttachedWindowComesBackAfterAKillAndAQuitFollowsAndStillGoesBack) {
  registered(R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
  TestWin editor({"--title", "notes", "--pos", "300,400", "--size", "400x300"});
  ASSERT_TRUE(editor.ok());
  const auto own = probe_.frame_rect(editor.id());
  ASSERT_TRUE(own);
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(click_tab(*bar, "Editor · notes"));
  const Rect below = fill_below(kBarX, kBarY, kBarW, kBarH);
  ASSERT_TRUE(wait_until([&] { return probe_.frame_rect(editor.id()) == below; }, 20s));
  ASSERT_TRUE(wait_until([&] { return recorded_window() == editor.id(); }, 20s))
      << "the attachment never reached page-state.json";

  const std::string restored =
      "[main] restored attachment: bar=main hwnd=" + std::to_string(editor.id()) + " (same window)";
  kill_program();
  bar = start_again(kBarX, kBarY);
  ASSERT_TRUE(bar);
  EXPECT_TRUE(app().wait_for_log(restored, 40s));
  EXPECT_TRUE(tab_shows("Editor · notes", "tab active")) << "not attached after the kill";
  auto snap = wait_strip([](const json& s) { return !s["tabs"].empty(); });
  ASSERT_TRUE(snap);
  auto moved = drag_bar_and_check_follow(*bar, *snap, editor);
  ASSERT_TRUE(moved);

  // A quit: the bar comes back where it was dragged, and takes its window along again.
  restart();
  bar = start_again(moved->x, moved->y);
  ASSERT_TRUE(bar) << "the bar is not where it was dragged";
  EXPECT_TRUE(app().wait_for_log(restored, 40s));
  EXPECT_TRUE(tab_shows("Editor · notes", "tab active")) << "not attached after the quit";
  snap = wait_strip([](const json& s) { return !s["tabs"].empty(); });
  ASSERT_TRUE(snap);
  auto again = drag_bar_and_check_follow(*bar, *snap, editor);
  ASSERT_TRUE(again);

  // The put-back takes it to where it stood before the first run took it.
  auto menu = open_tab_menu(*again, *find_tab(*snap, "Editor · notes"));
  ASSERT_TRUE(menu) << "no tab menu";
  xdotool("mousemove " + std::to_string(menu->x + 30) + " " +
          std::to_string(menu->y + menu->h - 14) + " click 1");
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(editor.id()) == own; }, 20s))
      << "put back at " << describe(probe_.frame_rect(editor.id())) << ", wanted " << describe(own);
  EXPECT_TRUE(tab_shows("Editor · notes", "tab active detached"));
  EXPECT_TRUE(wait_until([&] { return recorded_window() == 0; }, 20s))
      << "the window put back is still recorded";
}

// The user took the window away before the restart: it stays where the user put it.
TEST_F(BarTest, AWindowMovedByHandBeforeARestartIsNotTakenBack) {
  registered(R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
  TestWin editor({"--title", "notes", "--pos", "300,400", "--size", "400x300"});
  ASSERT_TRUE(editor.ok());
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(click_tab(*bar, "Editor · notes"));
  ASSERT_TRUE(wait_until([&] { return recorded_window() == editor.id(); }, 20s));
  xdotool("windowmove " + std::to_string(editor.id()) + " 400 300");
  ASSERT_TRUE(tab_shows("Editor · notes", "tab active detached"));
  EXPECT_TRUE(wait_until([&] { return recorded_window() == 0; }, 20s))
      << "the window moved by hand is still recorded";
  const auto put = probe_.frame_rect(editor.id());

  restart();
  ASSERT_TRUE(start_again(kBarX, kBarY));
  EXPECT_TRUE(app().wait_for_log("[main] no attachment to restore: bar=main", 40s));
  EXPECT_TRUE(tab_shows("Editor · notes", "tab"));
  EXPECT_EQ(probe_.frame_rect(editor.id()), put);
  EXPECT_FALSE(app().wait_for_log("restored attachment", 0s));
}

// A login: the program and the editor were ended together, and the editor comes back with a
// new window of the same title, which the bar takes; a window of the same program with another
// title, or one already there at the start, is not the one.
TEST_F(BarTest, AfterALoginTheProgramsNewWindowWithTheSameTitleIsAttached) {
  registered(R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
  // Two windows of one process: the one closed frees no id for the window that replaces it.
  TestWin editor({"--title", "notes", "--count", "2", "--pos", "300,400", "--size", "400x300"});
  ASSERT_TRUE(editor.ok() && editor.ids().size() == 2);
  const std::int64_t held = editor.ids()[0];
  auto bar = start_watching();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(click_tab(*bar, "Editor · notes 1"));
  ASSERT_TRUE(wait_until([&] { return recorded_window() == held; }, 20s));

  kill_program();
  ASSERT_TRUE(app().request_close(static_cast<std::uint32_t>(held)));
  ASSERT_TRUE(wait_until([&] { return !probe_.frame_rect(held); }, 20s));
  ASSERT_TRUE(start_again(kBarX, kBarY));
  ASSERT_TRUE(
      app().wait_for_log("[main] restoring attachment: bar=main waiting for a new window", 40s));
  const auto second = probe_.frame_rect(editor.ids()[1]);

  TestWin other({"--title", "draft", "--pos", "500,450", "--size", "300x200"});
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(wait_strip([](const json& s) { return find_tab(s, "Editor · draft") != nullptr; }));
  const auto other_at = probe_.frame_rect(other.id());
  TestWin again({"--title", "notes 1", "--pos", "350,420", "--size", "400x300"});
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(app().wait_for_log(
      "[main] restored attachment: bar=main hwnd=" + std::to_string(again.id()) + " (new window)"));
  const Rect below = fill_below(kBarX, kBarY, kBarW, kBarH);
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(again.id()) == below; }, 20s))
      << "the new window is at " << describe(probe_.frame_rect(again.id()));
  EXPECT_TRUE(tab_shows("Editor · notes 1", "tab active"));
  EXPECT_EQ(probe_.frame_rect(editor.ids()[1]), second);
  EXPECT_EQ(probe_.frame_rect(other.id()), other_at);
}

}  // namespace
}  // namespace lumbrex::test
