#include "platform/control.hpp"
#include "x11_fixture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {

class Minimize : public X11Test {
 protected:
  Probe probe;
  bool minimised(std::int64_t id) { return probe.has_state(id, "_NET_WM_STATE_HIDDEN"); }
};

TEST_F(Minimize, OneWindowAndAGoneOne) {
  TestWin win({"--title", "one"});
  platform::minimize_window(win.id());
  EXPECT_TRUE(wait_until([&] { return minimised(win.id()); }));
  EXPECT_TRUE(wait_for_log("minimize_window hwnd=" + std::to_string(win.id())));
  // Nothing to do and nothing to report for a window that is not there.
  platform::minimize_window(1);
  EXPECT_TRUE(wait_for_log("minimize_window hwnd=1"));
}

TEST_F(Minimize, OthersSparesTheKeptWindowsAndOurOwn) {
  TestWin a({"--title", "a"}), b({"--title", "b"}), kept({"--title", "kept"});
  const std::int64_t own = probe.own_window("own", true);
  ASSERT_NE(own, 0);
  off_main([&] { platform::minimize_others({kept.id()}); });
  EXPECT_TRUE(wait_until([&] { return minimised(a.id()) && minimised(b.id()); }));
  // The others went, so these had their chance too.
  EXPECT_FALSE(minimised(kept.id()));
  EXPECT_FALSE(minimised(own));
  probe.destroy(own);
}

}  // namespace
}  // namespace lumbrex::testing
