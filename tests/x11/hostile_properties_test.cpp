// Properties that other programs and window managers control, at their worst: the platform
// layer must read them without overflowing and without giving up on the desktop.
#include <xcb/xcb.h>

#include <algorithm>

#include "platform/windows.hpp"
#include "x11_fixture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {

class HostileProperties : public X11Test {
 protected:
  static bool listed(std::int64_t id) {
    auto list = platform::list_windows_main();
    return std::any_of(list.begin(), list.end(), [&](const auto& w) { return w.hwnd == id; });
  }
};

TEST_F(HostileProperties, HugeFrameExtentsGiveASaturatedNotAWrappedRectangle) {
  TestWin win({"--title", "extents", "--size", "300x200"});
  ASSERT_TRUE(win.ok());
  Probe probe;
  auto honest = platform::get_rect(win.id());
  ASSERT_TRUE(honest);

  const std::uint32_t huge[] = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
  xcb_change_property(probe.conn(), XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(win.id()),
                      probe.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, huge);
  xcb_flush(probe.conn());
  ASSERT_TRUE(wait_until([&] {
    auto r = platform::get_rect(win.id());
    return r && r->w != honest->w;
  }));
  auto r = *platform::get_rect(win.id());
  // The frame grows by what an extent can mean on an X screen, and stays around the window.
  EXPECT_LE(r.x, honest->x);
  EXPECT_GT(r.x, honest->x - 2 * 65536);
  EXPECT_GT(r.w, honest->w);
  EXPECT_LT(r.w, honest->w + 4 * 65536);
}

TEST_F(HostileProperties, AManagerWithoutAStackingListStillListsItsWindows) {
  TestWin win({"--title", "unstacked"});
  ASSERT_TRUE(win.ok());
  ASSERT_TRUE(wait_until([&] { return listed(win.id()); }));

  // What dwm and other small managers publish: the client list only.
  Probe probe;
  xcb_delete_property(probe.conn(), probe.root(), probe.atom("_NET_CLIENT_LIST_STACKING"));
  xcb_flush(probe.conn());
  xcb_get_property_reply_t* gone = nullptr;
  ASSERT_TRUE(wait_until([&] {
    std::free(gone);
    gone = xcb_get_property_reply(
        probe.conn(),
        xcb_get_property(probe.conn(), 0, probe.root(), probe.atom("_NET_CLIENT_LIST_STACKING"),
                         XCB_ATOM_ANY, 0, 1),
        nullptr);
    return gone && gone->type == XCB_ATOM_NONE;
  }));
  std::free(gone);
  EXPECT_TRUE(listed(win.id()));
}

}  // namespace
}  // namespace lumbrex::testing
