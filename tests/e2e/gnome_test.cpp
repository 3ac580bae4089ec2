// The whole program on GNOME Shell (headless Wayland, run by scripts/with-gnome-shell): the bar
// runs through XWayland, a native Wayland GTK window and an X11 terminal become tabs, and every
// rectangle is read back from the shell through our extension. A click attaches the native window
// flush below the bar; it follows the bar when the shell moves the bar; a move by hand detaches
// it; the top dock keeps a window that fills the work area below its strip; a minimised
// terminal's tab goes and comes back when the shell shows it again. A headless shell has no
// pointer, so the page clicks its own buttons, each when the step before it is seen done.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "ipc_bar.hpp"
#include "platform/desktop_choice.hpp"
#include "platform/gnome/bus.hpp"
#include "platform/gnome/enable.hpp"
#include "platform/gnome/reply.hpp"
#include "spawned.hpp"

namespace lumbrex::test {
namespace {

using platform::gnome::ShellBus;
using platform::gnome::ShellWindow;

// Below GNOME's top bar, which the shell keeps every window out of.
constexpr Rect kBar{100, 100, 900, 36};

const std::string kSteps = steps_attach_dock_minimise("Native · native");

std::string text(const std::optional<ShellWindow>& w) {
  if (!w) return "none";
  const Rect& r = w->frame;
  return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h) + (w->minimized ? " minimised" : "") + ")";
}

class GnomeBar : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* wm = std::getenv("LUMBREX_TEST_WM");
    if (!wm || std::string(wm) != "gnome-shell") GTEST_SKIP() << "needs scripts/with-gnome-shell";
    auto c = platform::gnome::session_connection();
    ASSERT_TRUE(c) << c.error();
    auto bus = ShellBus::connect(*c);
    if (!bus) GTEST_SKIP() << "the extension is not running: " << bus.error();
    bus_ = std::move(*bus);
    home_.write("window-state.json",
                R"({"main": {"x": 100, "y": 100, "width": 900, "height": 36}})");
  }
  void TearDown() override {
    if (HasFailure() && app_) print_run(*app_);
  }

  std::optional<ShellWindow> shell_window(const std::string& title) {
    auto r = bus_->call("GetWindows", nullptr, "(aa{sv})");
    if (!r) return std::nullopt;
    auto all = platform::gnome::windows_from(r.value.get());
    if (!all) return std::nullopt;
    for (ShellWindow& w : *all)
      if (w.title == title) return std::move(w);
    return std::nullopt;
  }
  bool wait_window(const std::string& title, const std::function<bool(const ShellWindow&)>& pred,
                   const char* what) {
    std::optional<ShellWindow> last;
    bool ok = wait_until([&] { return (last = shell_window(title)) && pred(*last); }, 20s);
    if (!ok) ADD_FAILURE() << what << ": " << title << " is at " << text(last);
    return ok;
  }
  // A call on the window, as the shell's user would make it; MoveResize keeps the size unless
  // given one.
  void act(const char* method, const ShellWindow& w, Rect to = {}) {
    if (to.w == 0) to = {to.x, to.y, w.frame.w, w.frame.h};
    const guint64 id = *platform::gnome::shell_id_of(w.id);
    auto r = std::string(method) == "MoveResize"
                 ? bus_->call(method, g_variant_new("(tiiii)", id, to.x, to.y, to.w, to.h), "()")
                 : bus_->call(method, g_variant_new("(t)", id), "()");
    ASSERT_TRUE(r) << method << ": " << r.error;
  }
  bool wait_strip(const std::function<bool(const json&)>& pred, Clock::duration timeout = 30s) {
    return test::wait_strip(*app_, pred, timeout).has_value();
  }

  TempHome home_;
  std::unique_ptr<ShellBus> bus_;
  std::unique_ptr<AppProcess> app_;
};

TEST_F(GnomeBar, NativeAndXWaylandTabsAttachFollowDetachDockAndMinimise) {
  home_.write("registered.json", R"([
    {"id":"n","name":"Native","match":"gtkwin","enabled":true},
    {"id":"t","name":"Term","match":"xterm","enabled":true,"closeAction":"minimize"}])");
  testing::Spawned native({"env", "GDK_BACKEND=wayland", GTKWIN_PATH, "native"});
  testing::Spawned xterm({"env", "GDK_BACKEND=x11", "xterm", "-T", "legacy", "-e", "sleep", "600"});
  ASSERT_TRUE(native.ok() && xterm.ok());
  ASSERT_TRUE(wait_until([&] { return shell_window("native") && shell_window("legacy"); }, 30s));

  app_ = std::make_unique<AppProcess>(home_);
  app_->set_eval_script(kSteps);
  ASSERT_TRUE(app_->start());
  EXPECT_TRUE(app_->wait_for_log("desktop backend: gnome-shell session=wayland"));
  // The bar: an XWayland window where it was left, which the shell keeps in front.
  ASSERT_TRUE(wait_window(
      "Lumbrex", [](const ShellWindow& w) { return w.xwayland && w.frame == kBar; }, "the bar"));
  ASSERT_TRUE(wait_strip([](const json& s) {
    return tab(s, "Native · native") && tab(s, "Term · legacy");
  })) << "no tabs for both windows";

  // Attach: flush below the bar, as wide as it and down to the work area's bottom (800).
  const int top = kBar.y + kBar.h - 2;
  wait_window(
      "native",
      [&](const ShellWindow& w) {
        const int bottom = w.frame.y + w.frame.h;
        return w.frame.x == kBar.x && w.frame.y == top && std::abs(w.frame.w - kBar.w) < kStep &&
               bottom <= 800 && bottom > 800 - kStep;
      },
      "attach");

  ASSERT_TRUE(wait_held(*app_, "Native · native"));

  // Follow: the shell moves the bar, as a user's drag would; the window goes along.
  auto bar = shell_window("Lumbrex");
  ASSERT_TRUE(bar);
  act("MoveResize", *bar, {300, 200});
  wait_window(
      "native",
      [&](const ShellWindow& w) { return w.frame.x == 300 && w.frame.y == 200 + kBar.h - 2; },
      "follow");

  // Detach: a move by hand; the tab says so. A move that lands before the follow's own
  // read-back is taken for its result, as on X11: the next move tells.
  bool detached = false;
  for (int i = 0; i < 5 && !detached; ++i) {
    auto w = shell_window("native");
    ASSERT_TRUE(w);
    act("MoveResize", *w, {500 + 10 * i, 400});
    detached = wait_strip(
        [](const json& s) {
          const json* t = tab(s, "Native · native");
          return t && (*t)["cls"].get<std::string>().find("detached") != std::string::npos;
        },
        3s);
  }
  ASSERT_TRUE(detached) << "the tab did not turn detached";

  // The top dock: the bar goes to the top of the work area, below GNOME's top bar (32 px), and a
  // window that fills the work area from its top is moved below the bar's strip.
  ASSERT_TRUE(wait_window(
      "Lumbrex", [](const ShellWindow& w) { return w.frame.y == 32 && w.frame.h == kBar.h; },
      "dock"));
  auto full = shell_window("native");
  ASSERT_TRUE(full);
  act("MoveResize", *full, {0, 32, 1280, 768});
  wait_window(
      "native",
      [](const ShellWindow& w) {
        return w.frame.y == 32 + kBar.h && std::abs(w.frame.h - (768 - kBar.h)) < kStep;
      },
      "pushed below the strip");
  EXPECT_TRUE(app_->wait_for_log("clamp win=" + std::to_string(full->id) + " display=0"));

  // Minimise: the terminal's close button minimises it, its tab goes; shown again by the shell,
  // it comes back, heard from the shell's own signal.
  wait_window(
      "legacy", [](const ShellWindow& w) { return w.minimized; }, "minimise");
  EXPECT_TRUE(wait_strip([](const json& s) { return tab(s, "Term · legacy") == nullptr; }));
  auto term = shell_window("legacy");
  ASSERT_TRUE(term);
  act("Unminimize", *term);
  EXPECT_TRUE(wait_strip([](const json& s) { return tab(s, "Term · legacy") != nullptr; }));

  ASSERT_TRUE(app_->send_signal(SIGTERM));
  EXPECT_EQ(app_->wait_exit(), 0);
}

// The shell without our extension (`with-gnome-shell --no-extension`): the program enables it for
// the next login and says so in the log, on the bar and in the window diagnosis, while the bar
// runs on with XWayland windows.
TEST(GnomeWithoutExtension, TheUserHearsItLoadsAtTheNextLogin) {
  const char* wm = std::getenv("LUMBREX_TEST_WM");
  if (!wm || std::string(wm) != "gnome-shell") GTEST_SKIP() << "needs scripts/with-gnome-shell";
  const char* mode = std::getenv("LUMBREX_TEST_GNOME_EXTENSION");
  if (!mode || std::string(mode) != "absent")
    GTEST_SKIP() << "needs with-gnome-shell --no-extension";

  TempHome home;
  AppProcess app(home);
  app.set_eval_script(R"JS(
    report('diagnosis', await lumbrex.invoke('diagnose_windows'));
    await watch('hint', () => document.getElementById('hint').textContent);
  )JS");
  ASSERT_TRUE(app.start());
  struct PrintOnFailure {
    const AppProcess& app;
    ~PrintOnFailure() {
      if (::testing::Test::HasFailure()) print_run(app);
    }
  } print_on_failure{app};
  EXPECT_TRUE(app.wait_for_log("gnome-shell unusable (" +
                               std::string(platform::gnome::kAwaitsLogin) +
                               "); using x11, XWayland windows only"));
  EXPECT_TRUE(app.wait_for_log(R"([e2e] hint={"ok":")" +
                               std::string(platform::kExtensionAwaitsLoginNote) + R"("})"));
  auto diagnosis = app.wait_for_report("diagnosis");
  ASSERT_TRUE(diagnosis);
  bool said = false;
  for (const auto& row : (*diagnosis)["ok"])
    said = said || row["reason"] == "extension_awaits_login";
  EXPECT_TRUE(said) << diagnosis->dump();
  ASSERT_TRUE(app.send_signal(SIGTERM));
  EXPECT_EQ(app.wait_exit(), 0);
}

}  // namespace
}  // namespace lumbrex::test
