// The window model against a fresh read of the display: whatever other programs, the window
// manager and the user do to windows, the model's answer must be the one a read would give.
#include "platform/x11/window_model.hpp"

#include <signal.h>

#include <cstdlib>
#include <deque>
#include <random>

#include "platform/diagnosis.hpp"
#include "platform/windows.hpp"
#include "x11_fixture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {
using platform::Rect;
using platform::WinInfo;
namespace model = platform::window_model;

::testing::AssertionResult agrees_with_fresh_read() {
  static auto own = platform::open_x11();
  auto known = platform::list_windows_main();
  auto fresh = platform::read_snapshot(*own);
  if (known.size() != fresh.windows.size())
    return ::testing::AssertionFailure()
           << known.size() << " windows in the model, " << fresh.windows.size() << " read";
  for (std::size_t i = 0; i < known.size(); ++i) {
    const WinInfo& a = known[i];
    const WinInfo& b = fresh.windows[i];
    if (a.hwnd != b.hwnd || a.title != b.title || a.pid != b.pid || a.process != b.process ||
        a.path != b.path)
      return ::testing::AssertionFailure()
             << "row " << i << ": model " << a.hwnd << " '" << a.title << "' pid " << a.pid
             << ", read " << b.hwnd << " '" << b.title << "' pid " << b.pid;
  }
  // The diagnosis asks the list's own rules: exactly the listed windows have no reason.
  std::vector<std::int64_t> listed, passed;
  for (const auto& w : fresh.windows) listed.push_back(w.hwnd);
  for (const auto& d : platform::diagnose_windows())
    if (!d.reason) passed.push_back(d.hwnd);
  if (listed != passed)
    return ::testing::AssertionFailure()
           << listed.size() << " listed, " << passed.size() << " without a reason in the diagnosis";
  for (const auto& [id, frame] : fresh.frames) {
    if (platform::get_rect(id) != frame)
      return ::testing::AssertionFailure() << "frame of " << id << " differs";
  }
  return ::testing::AssertionSuccess();
}

std::chrono::seconds churn_time() {
  const char* env = std::getenv("LUMBREX_CHURN_SECONDS");
  const int s = env ? std::atoi(env) : 0;
  return std::chrono::seconds(s > 0 ? s : 4);
}

class WindowModel : public X11Test {};

TEST_F(WindowModel, AgreesWithAFreshReadThroughChurn) {
  Probe probe;
  std::mt19937 rng(7);
  std::deque<TestWin> clients;
  auto new_client = [&] {
    clients.emplace_back(std::vector<std::string>{
        "--title", "model", "--count", std::to_string(1 + rng() % 3), "--pos",
        std::to_string(rng() % 1000) + "," + std::to_string(50 + rng() % 500)});
  };
  for (int i = 0; i < 3; ++i) new_client();
  auto any_window = [&]() -> std::int64_t {
    auto& c = clients[rng() % clients.size()];
    return c.ids()[rng() % c.ids().size()];
  };

  const auto start = std::chrono::steady_clock::now();
  int rounds = 0;
  for (; rounds < 40 || std::chrono::steady_clock::now() - start < churn_time(); ++rounds) {
    for (int op = 0, n = 1 + static_cast<int>(rng() % 4); op < n; ++op) {
      const std::int64_t w = any_window();
      switch (rng() % 10) {
        case 0:
          new_client();
          break;
        case 1:
          // A change, then the client is gone before anyone could read it.
          probe.set_title(clients.front().id(), "going");
          kill(clients.front().pid(), SIGKILL);
          clients.pop_front();
          if (clients.empty()) new_client();
          break;
        case 2:
          probe.set_title(w, "title " + std::to_string(rng() % 1000));
          break;
        case 3:
          probe.move_resize(
              w, {static_cast<int>(rng() % 900), static_cast<int>(40 + rng() % 400),
                  static_cast<int>(120 + rng() % 500), static_cast<int>(90 + rng() % 300)});
          break;
        case 4:
          probe.minimize(w);
          break;
        case 5:
          probe.restore(w);
          break;
        case 6:
          probe.to_desktop(w, rng() % 2);
          break;
        case 7:
          probe.set_current_desktop(rng() % 4 == 0 ? 1 : 0);
          break;
        case 8:
          probe.set_cardinal(w, "_NET_WM_PID",
                             rng() % 2 ? 1 : static_cast<std::uint32_t>(getpid()));
          break;
        default:
          probe.set_atoms(
              w, "_NET_WM_WINDOW_TYPE",
              {rng() % 2 ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NORMAL"});
          break;
      }
    }
    // The window manager acts on its own time; once it is done, the model must have caught up.
    ASSERT_TRUE(wait_until([] { return bool(agrees_with_fresh_read()); }, 20s))
        << "round " << rounds << ": " << agrees_with_fresh_read().message();
  }
  probe.set_current_desktop(0);

  // At rest the model answers from what it holds: once the window manager has handled every
  // request and ended the minimise and restore animations it started (each moves a frame for a
  // while after the model already agrees).
  ASSERT_TRUE(wait_until(
      [&] {
        return probe.sync_window_manager() && probe.frames_at_rest() &&
               bool(agrees_with_fresh_read());
      },
      20s));
  auto before = model::counters();
  for (int i = 0; i < 5; ++i) (void)platform::list_windows_main();
  auto after = model::counters();
  EXPECT_GE(after.clean_answers - before.clean_answers, 4u);
  std::printf("model: %d rounds; %llu fresh reads, %llu clean answers, %llu notifications\n",
              rounds, static_cast<unsigned long long>(after.fresh_reads),
              static_cast<unsigned long long>(after.clean_answers),
              static_cast<unsigned long long>(after.notifications));
}

// GTK changes a window's shadow when it is maximised or tiled, and nothing else about the
// window need change with it: the model must notice the property alone.
TEST_F(WindowModel, FollowsAClientSideShadowThatChangesWhileWatched) {
  Probe probe;
  TestWin csd({"--title", "shadowed", "--undecorated", "--pos", "200,150", "--size", "500x400",
               "--gtk-extents", "26,26,23,29"});
  ASSERT_TRUE(csd.ok());
  auto model_frame = [&]() -> std::optional<Rect> {
    auto shown = model::shown();
    if (!shown) return std::nullopt;
    for (const auto& s : *shown)
      if (s.id == csd.id()) return s.frame;
    return std::nullopt;
  };
  const Rect first{226, 173, 448, 348};
  ASSERT_TRUE(wait_until([&] { return probe.visible_frame(csd.id()) == first; }))
      << "the window manager put it elsewhere";
  EXPECT_TRUE(wait_until([&] { return model_frame() == first; }));
  EXPECT_EQ(platform::get_rect(csd.id()), first);

  struct Step {
    const char* what;
    std::vector<std::uint32_t> shadow;  // none: the property is deleted
    Rect frame;
  } steps[] = {
      {"a tiled window's shadow on one side only", {0, 12, 0, 0}, {200, 150, 488, 400}},
      {"a shadow back on every side", {10, 10, 5, 15}, {210, 155, 480, 380}},
      {"no shadow at all", {}, {200, 150, 500, 400}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.shadow.empty())
      probe.delete_property(csd.id(), "_GTK_FRAME_EXTENTS");
    else
      probe.set_cardinals(csd.id(), "_GTK_FRAME_EXTENTS", step.shadow);
    // Both of the model's answers: the list's frames, and one window's frame when clean.
    EXPECT_TRUE(wait_until([&] {
      return model_frame() == step.frame &&
             model::frame(static_cast<xcb_window_t>(csd.id())) == std::optional{step.frame};
    })) << "model has "
        << ::testing::PrintToString(model_frame());
    EXPECT_EQ(probe.visible_frame(csd.id()), step.frame);
    EXPECT_TRUE(agrees_with_fresh_read()) << agrees_with_fresh_read().message();
  }
}

TEST_F(WindowModel, TellsTheListenerOfAChangeAndRecoversFromAWindowManagerRestart) {
  std::atomic<int> heard{0};
  model::set_listener([&] { ++heard; });
  TestWin a({"--title", "before the restart", "--count", "2"});
  ASSERT_TRUE(a.ok());
  EXPECT_TRUE(wait_until([&] { return heard > 0; }));
  ASSERT_TRUE(agrees_with_fresh_read());

  ASSERT_EQ(std::system("openbox --restart"), 0);
  // The frames are new; the model must follow them, and lose no live window.
  TestWin b({"--title", "after the restart"});
  ASSERT_TRUE(b.ok());
  ASSERT_TRUE(wait_until([] { return bool(agrees_with_fresh_read()); }, 20s))
      << agrees_with_fresh_read().message();
  auto list = platform::list_windows_main();
  for (auto id : {a.ids()[0], a.ids()[1], b.id()})
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const WinInfo& w) {
      return w.hwnd == id;
    })) << id;
  Probe probe;
  probe.move_resize(b.id(), {300, 300, 400, 300});
  EXPECT_TRUE(wait_until([&] { return platform::get_rect(b.id()) == probe.frame_rect(b.id()); }));
  model::set_listener({});
}

TEST_F(WindowModel, AStormOfWindowsComesAndGoes) {
  {
    TestWin storm({"--title", "storm", "--count", "200"});
    ASSERT_TRUE(storm.ok());
    ASSERT_TRUE(wait_until([] { return bool(agrees_with_fresh_read()); }, 20s));
  }
  ASSERT_TRUE(wait_until([] { return bool(agrees_with_fresh_read()); }, 20s));
  auto list = platform::list_windows_main();
  EXPECT_TRUE(std::none_of(list.begin(), list.end(),
                           [](const WinInfo& w) { return w.title.starts_with("storm"); }));
}

}  // namespace
}  // namespace lumbrex::testing
