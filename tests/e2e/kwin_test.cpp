// The whole program on KWin (headless, run by scripts/with-kwin): the bar runs through XWayland,
// a native Wayland GTK 4 window (gnome-calculator) and an XWayland terminal become tabs, and
// every rectangle is read back from KWin itself (through the test's own KWin backend). A click
// on the native tab places the window flush below the bar; it follows the bar when KWin moves
// the bar; a move by hand detaches it; a minimised window's tab goes and comes back. A headless
// KWin has no pointer, so the page clicks its own tabs, each when the step before it is seen
// done.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "app_process.hpp"
#include "desktop_frames.hpp"
#include "platform/desktop.hpp"
#include "platform/exclusion.hpp"
#include "runtime/main_thread.hpp"
#include "spawned.hpp"
#include "strip.hpp"

namespace lumbrex::test {
namespace {

using nlohmann::json;
using platform::desktop;
using platform::Rect;
using platform::WinInfo;
using testing::describe;
using testing::frame_is;
using testing::listed;

constexpr Rect kBar{100, 25, 900, 36};
constexpr int kStep = 20;

// The native tab is clicked at once; the terminal's minimise (the close button of a tab whose
// program minimises) once the native tab shows it was detached by hand.
const std::string kSteps = kStepHelpers + R"JS(
  (async () => {
    (await until(() => tabOf('Calc · Calculator'))).click();
    await until(() => tabOf('Calc · Calculator')?.className.includes('detached'));
    (await until(() => tabOf('Term · legacy'))).querySelector('.tclose').click();
  })().catch((e) => report('uncaught', String(e)));
)JS" + kWatch;

class KWinBar : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* now = std::getenv("LUMBREX_TEST_WM");
    if (!now || std::string(now) != "kwin") GTEST_SKIP() << "needs scripts/with-kwin";
    runtime::mark_main_thread();
    runtime::set_main_app_ready();
    home_.write("window-state.json",
                R"({"main": {"x": 100, "y": 25, "width": 900, "height": 36}})");
  }
  void TearDown() override {
    if (HasFailure() && app_) print_run(*app_);
  }

  bool wait_strip(const std::function<bool(const json&)>& pred, Clock::duration timeout = 30s) {
    return test::wait_strip(*app_, pred, timeout).has_value();
  }

  TempHome home_;
  std::unique_ptr<AppProcess> app_;
};

TEST_F(KWinBar, NativeAndXWaylandTabsAttachFollowDetachAndMinimise) {
  home_.write("registered.json", R"([
    {"id":"c","name":"Calc","match":"gnome-calculator","enabled":true},
    {"id":"t","name":"Term","match":"xterm","enabled":true,"closeAction":"minimize"}])");
  testing::Spawned gtk({"env", "GDK_BACKEND=wayland", "gnome-calculator"});
  testing::Spawned xterm({"xterm", "-T", "legacy", "-e", "sleep", "600"});
  ASSERT_TRUE(gtk.ok() && xterm.ok());
  std::optional<WinInfo> native, legacy;
  ASSERT_TRUE(wait_until(
      [&] { return (native = listed("gnome-calculator")) && (legacy = listed("xterm")); }, 30s))
      << "no windows";

  app_ = std::make_unique<AppProcess>(home_);
  app_->set_eval_script(kSteps);
  ASSERT_TRUE(app_->start());
  EXPECT_TRUE(app_->wait_for_log("desktop backend: kwin session=wayland"));
  // The bar is kept above the others, so it is in no list: KWin's own report names it.
  std::optional<std::int64_t> bar;
  ASSERT_TRUE(wait_until(
      [&] {
        for (const auto& d : desktop().diagnose())
          if (d.pid == static_cast<std::uint32_t>(app_->pid()) && d.title == "Lumbrex")
            bar = d.hwnd;
        return bar.has_value();
      },
      30s))
      << "no bar";
  frame_is(
      *bar, [](const Rect& r) { return r == kBar; }, "the bar where it was left");
  ASSERT_TRUE(wait_strip([](const json& s) {
    return tab(s, "Calc · Calculator") && tab(s, "Term · legacy");
  })) << "no tabs for both windows";

  // Attach: flush below the bar, as wide as it and down to the work area's bottom.
  const auto screen = desktop().screens().front();
  const int work_bottom = static_cast<int>(screen.work_y + screen.work_h);
  frame_is(
      native->hwnd,
      [&](const Rect& r) {
        const int bottom = r.y + r.h;
        return r.x == kBar.x && r.y == kBar.y + kBar.h - 2 && r.w <= kBar.w &&
               r.w > kBar.w - kStep && bottom <= work_bottom && bottom > work_bottom - kStep;
      },
      "attach");

  // Follow: the bar moved by KWin, as a user's drag would, takes the window along.
  ASSERT_TRUE(desktop().put_back(*bar, {300, 200, kBar.w, kBar.h}));
  frame_is(
      native->hwnd, [](const Rect& r) { return r.x == 300 && r.y == 200 + kBar.h - 2; }, "follow");

  // Detach: moved by hand, the window is let go and its tab says so.
  auto detached = [](const json& s) {
    const json* t = tab(s, "Calc · Calculator");
    return t && (*t)["cls"].get<std::string>().find("detached") != std::string::npos;
  };
  bool turned = false;
  for (int i = 0; i < 5 && !turned; ++i) {
    auto now = desktop().frame(native->hwnd);
    ASSERT_TRUE(now);
    ASSERT_TRUE(desktop().put_back(native->hwnd, {600 + 10 * i, 500, now->w, now->h}));
    turned = wait_strip(detached, 3s);
  }
  ASSERT_TRUE(turned) << "the tab did not turn detached; the window is at "
                      << describe(desktop().frame(native->hwnd));

  // Minimise: KWin minimises the terminal, and the tab goes; shown again, it comes back. The tab
  // goes at the click, before KWin has minimised anything: shown then, the window would be
  // minimised after it.
  auto minimised = [&] {
    for (const auto& d : desktop().diagnose())
      if (d.hwnd == legacy->hwnd) return d.reason == platform::Exclusion::minimised;
    return false;
  };
  EXPECT_TRUE(wait_until(minimised, 30s)) << "KWin never minimised the terminal";
  EXPECT_TRUE(wait_strip([](const json& s) { return tab(s, "Term · legacy") == nullptr; }));
  ASSERT_TRUE(desktop().place_below(legacy->hwnd, kBar, true, "keep", "left"));
  EXPECT_TRUE(wait_strip([](const json& s) { return tab(s, "Term · legacy") != nullptr; }));

  ASSERT_TRUE(app_->send_signal(SIGTERM));
  EXPECT_EQ(app_->wait_exit(), 0);
}

}  // namespace
}  // namespace lumbrex::test
