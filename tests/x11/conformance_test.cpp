// The promises every desktop backend keeps, asked through the seam of whichever backend the run
// picks: X11 under openbox (scripts/with-display), i3 (with-display --wm i3), sway (with-sway),
// KWin (with-kwin) and GNOME Shell (with-gnome-shell). The windows are testwin's X windows, which
// every compositor shows through XWayland; each is found in the list by its process, since a
// backend may name a window by a number other than its X id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_frames.hpp"
#include "platform/below_geometry.hpp"
#include "platform/desktop.hpp"
#include "platform/exclusion.hpp"
#include "x11_fixture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {

using platform::desktop;
using platform::Exclusion;
using platform::Rect;
using platform::ScreenInfo;
using platform::WinInfo;

std::string wm() {
  const char* v = std::getenv("LUMBREX_TEST_WM");
  return v ? v : "";
}

// An X display of our own (Xvfb), where RandR monitors can be made up at will.
bool on_xvfb() { return wm() == "openbox" || wm() == "i3"; }

std::optional<WinInfo> listed_pid(pid_t pid) {
  for (const WinInfo& w : desktop().windows())
    if (w.pid == static_cast<std::uint32_t>(pid)) return w;
  return std::nullopt;
}

std::optional<platform::WindowDiagnosis> diagnosed(pid_t pid, const std::string& title = "") {
  for (const auto& d : desktop().diagnose())
    if (d.pid == static_cast<std::uint32_t>(pid) && (title.empty() || d.title == title)) return d;
  return std::nullopt;
}

bool front_most(std::int64_t hwnd) {
  const std::vector<WinInfo> list = desktop().windows();
  return !list.empty() && list.front().hwnd == hwnd;
}

std::optional<Exclusion> reason(std::int64_t hwnd) {
  for (const auto& d : desktop().diagnose())
    if (d.hwnd == hwnd) return d.reason;
  return Exclusion::gone;
}

// The test's log lines from offset on, without their time and level, that start with prefix.
std::vector<std::string> log_lines(std::size_t from, const std::string& prefix = "") {
  std::vector<std::string> out;
  const std::string all = log_text();
  std::istringstream in(all.substr(std::min(from, all.size())));
  for (std::string line; std::getline(in, line);) {
    const auto text = line.find("] ");
    if (text == std::string::npos) continue;
    line = line.substr(text + 2);
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

class Conformance : public X11Test {
 protected:
  void SetUp() override {
    if (wm().empty())
      GTEST_SKIP() << "run under scripts/with-display, with-sway, with-kwin or "
                      "with-gnome-shell";
    const char* extension = std::getenv("LUMBREX_TEST_GNOME_EXTENSION");
    if (wm() == "gnome-shell" && (!extension || std::string(extension) != "enabled"))
      GTEST_SKIP() << "our GNOME Shell extension is not running";
    X11Test::SetUp();
    platform::choose_desktop();
  }

  // A bar in the first screen's work area, clear of any panel, with room below.
  static Rect bar() {
    const ScreenInfo s = desktop().screens().front();
    return {static_cast<int>(s.work_x) + 100, static_cast<int>(s.work_y) + 40, 900, 36};
  }
  static int work_bottom() {
    const ScreenInfo s = desktop().screens().front();
    return static_cast<int>(s.work_y + s.work_h);
  }

  // Listed and shown, with what the list says of it. GNOME Shell lists a window it manages
  // before it has placed and shown it, and its placement then moves it wherever it was put
  // meanwhile: the window manager maps a window once it has placed it.
  static WinInfo shown(const TestWin& w) {
    std::optional<WinInfo> info;
    Probe probe;
    if (wait_until(
            [&] { return (info = listed_pid(w.pid())).has_value() && probe.viewable(w.id()); },
            30s))
      return *info;
    std::string seen;
    for (const auto& d : desktop().diagnose())
      seen += "\n  " + d.title + " pid=" + std::to_string(d.pid) + " " +
              (d.reason ? platform::exclusion_name(*d.reason) : "listed");
    ADD_FAILURE() << "window of pid " << w.pid() << " never listed; the desktop has" << seen;
    return {};
  }
};

TEST_F(Conformance, TheListHoldsOrdinaryWindowsOfOtherProgramsWithTheirNames) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> title;  // as listed; none: left out
  };
  const std::vector<Case> cases = {
      {"ordinary", {"--title", "conform plain"}, "conform plain"},
      {"blank title: the owner's name", {"--title", ""}, "testwin"},
      {"utility", {"--title", "conform utility", "--type", "utility"}, std::nullopt},
      // sway's X window manager (wlroots') replaces _NET_WM_STATE with the states it keeps, which
      // are neither above nor below, and sway keeps no window above the others: there the
      // window is an ordinary one.
      {"kept above",
       {"--title", "conform above", "--state", "above"},
       wm() == "sway" ? std::optional<std::string>("conform above") : std::nullopt},
  };
  std::vector<TestWin> wins;
  wins.reserve(cases.size());
  for (const Case& c : cases) {
    wins.emplace_back(c.args);
    ASSERT_TRUE(wins.back().ok()) << c.what;
  }
  // One of this process's own, made on its own X connection with its pid.
  Probe probe;
  const std::int64_t own = probe.own_window("conform own", true);
  ASSERT_NE(own, 0);

  // Kept above again once it shows, as when the user turns it on: GNOME Shell does not always
  // honour the state a window asks for before it is first shown.
  probe.add_state(wins[3].id(), "above");

  // Every window has reached the backend (it diagnoses each), and each is in the list or out of
  // it as it is to be.
  ASSERT_TRUE(wait_until(
      [&] {
        if (!diagnosed(getpid(), "conform own")) return false;
        for (std::size_t i = 0; i < cases.size(); ++i)
          if (!diagnosed(wins[i].pid()) ||
              cases[i].title.has_value() != listed_pid(wins[i].pid()).has_value())
            return false;
        return true;
      },
      30s))
      << "not every window reached the backend";

  const std::vector<WinInfo> list = desktop().windows();
  auto find = [&](pid_t pid) -> std::optional<WinInfo> {
    for (const WinInfo& w : list)
      if (w.pid == static_cast<std::uint32_t>(pid)) return w;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto w = find(wins[i].pid());
    EXPECT_EQ(w.has_value(), cases[i].title.has_value()) << cases[i].what;
    if (!w || !cases[i].title) continue;
    EXPECT_EQ(w->title, *cases[i].title) << cases[i].what;
    EXPECT_EQ(w->process, "testwin") << cases[i].what;
  }
  EXPECT_FALSE(find(getpid())) << "our own window is listed";
  probe.destroy(own);
}

TEST_F(Conformance, PlacesKeepAndFillFollowsWhileMinimisedAndMinimisesOthersQuietly) {
  TestWin a({"--title", "conform kept", "--size", "400x300"});
  TestWin b({"--title", "conform filled", "--size", "400x300"});
  ASSERT_TRUE(a.ok() && b.ok());
  const WinInfo wa = shown(a), wb = shown(b);
  ASSERT_TRUE(wa.hwnd && wb.hwnd);
  const Rect at = bar();

  // Keep: the size it has, flush below the bar; the window comes to the front; no line logged.
  const auto own = desktop().frame(wa.hwnd);
  ASSERT_TRUE(own);
  std::size_t from = log_text().size();
  ASSERT_TRUE(desktop().place_below(wa.hwnd, at, true, "keep", "left"));
  frame_is(
      wa.hwnd,
      [&](const Rect& r) {
        return r == Rect{at.x, platform::top_below(at), own->w, own->h};
      },
      "keep");
  EXPECT_TRUE(wait_until([&] { return front_most(wa.hwnd); }))
      << "the activated window is not the front-most";
  EXPECT_EQ(log_lines(from, "place "), std::vector<std::string>{});

  // Fill: the bar's width, down to the work area's bottom; the line the read-back logs.
  from = log_text().size();
  ASSERT_TRUE(desktop().place_below(wb.hwnd, at, true, "fill", "left"));
  const int top = platform::top_below(at), bottom = work_bottom();
  frame_is(
      wb.hwnd,
      [&](const Rect& r) {
        return r == Rect{at.x, top, at.w, bottom - top};
      },
      "fill");
  EXPECT_TRUE(wait_until([&] { return front_most(wb.hwnd); }))
      << "the activated window is not the front-most";
  const std::string b_ = std::to_string(bottom);
  EXPECT_EQ(log_lines(from, "place "),
            std::vector<std::string>{"place fill target_bottom=" + b_ + " actual=(x" +
                                     std::to_string(at.x) + " y" + std::to_string(top) + " w" +
                                     std::to_string(at.w) + " h" + std::to_string(bottom - top) +
                                     ") bottom=" + b_});

  // A minimised window follows the bar it is attached to, and stays minimised.
  desktop().minimize(wa.hwnd);
  ASSERT_TRUE(wait_until([&] { return reason(wa.hwnd) == Exclusion::minimised; }))
      << "not minimised";
  const Rect moved{at.x + 60, at.y + 50, at.w, at.h};
  ASSERT_TRUE(desktop().place_below(wa.hwnd, moved, false, "keep", "left"));
  // i3 leaves a window hidden in its scratchpad where it was until it shows it: there it takes
  // its place when it is attached, and so shown, again.
  if (wm() != "i3")
    frame_is(
        wa.hwnd, [&](const Rect& r) { return r.x == moved.x && r.y == platform::top_below(moved); },
        "followed while minimised");
  EXPECT_EQ(reason(wa.hwnd), Exclusion::minimised) << "the follow showed it";

  // Minimise the others: one of them minimised already; nothing is logged.
  from = log_text().size();
  desktop().minimize_all({wa.hwnd, wb.hwnd});
  ASSERT_TRUE(wait_until([&] { return reason(wb.hwnd) == Exclusion::minimised; }))
      << "not minimised";
  EXPECT_EQ(log_lines(from), std::vector<std::string>{});

  // Attached again, each comes back.
  for (const WinInfo& w : {wa, wb}) {
    ASSERT_TRUE(desktop().place_below(w.hwnd, at, true, "keep", "left"));
    EXPECT_TRUE(wait_until([&] { return listed_pid(w.pid).has_value(); })) << w.title;
  }
}

TEST_F(Conformance, AClosingWindowIsAskedAndOneThatCannotBeAskedIsLeftAlone) {
  TestWin polite({"--title", "conform polite"});
  TestWin mute({"--title", "conform mute", "--no-delete"});
  ASSERT_TRUE(polite.ok() && mute.ok());
  const WinInfo wp = shown(polite), wm_ = shown(mute);
  ASSERT_TRUE(wp.hwnd && wm_.hwnd);

  const Status refused = desktop().request_close(wm_.hwnd);
  EXPECT_FALSE(refused) << "a close that cannot be asked was sent";
  if (!refused) {
    EXPECT_EQ(refused.error(), "창을 닫지 못했습니다");
  }
  // The polite one is asked after it: once it is gone, whatever the first request did is done.
  const Status asked = desktop().request_close(wp.hwnd);
  ASSERT_TRUE(asked) << asked.error();
  EXPECT_TRUE(wait_until([&] { return !listed_pid(polite.pid()) && polite.exited(); }))
      << "the polite window did not close";
  EXPECT_FALSE(mute.exited()) << "the window without WM_DELETE_WINDOW was killed";
  EXPECT_TRUE(listed_pid(mute.pid())) << "the window without WM_DELETE_WINDOW left the list";
}

// Two monitors where the compositor can make them cheaply: RandR monitors on Xvfb (X11, i3). KWin
// and GNOME Shell run one virtual output here, and sway knows no primary output (and 1.7 can add a
// headless output but not take it away again): there only the one screen is asked for.
TEST_F(Conformance, ScreensComePrimaryFirst) {
  if (on_xvfb()) {
    struct Monitors {
      Monitors() {
        ok = std::system(
                 "(xrandr --setmonitor left 960/254x1080/286+0+0 screen && "
                 "xrandr --setmonitor '*right' 960/254x1080/286+960+0 none) "
                 ">/dev/null 2>&1") == 0;
      }
      ~Monitors() {
        std::system("(xrandr --delmonitor left; xrandr --delmonitor right) >/dev/null 2>&1");
      }
      bool ok = false;
    } monitors;
    ASSERT_TRUE(monitors.ok);
    std::vector<ScreenInfo> s;
    EXPECT_TRUE(wait_until([&] { return (s = desktop().screens()).size() == 2; }))
        << s.size() << " screens";
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].x, 960) << "the primary monitor is not first";
    EXPECT_EQ(s[1].x, 0);
    return;
  }
  const std::vector<ScreenInfo> s = desktop().screens();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].x, 0);
  EXPECT_EQ(s[0].y, 0);
  EXPECT_GT(s[0].work_h, 0);
}

}  // namespace
}  // namespace lumbrex::testing
