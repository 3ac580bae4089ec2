#include "platform/x11/window_filter.hpp"

#include <gtest/gtest.h>

namespace lumbrex::platform {
namespace {

// Atom values stand in for what the server interned.
enum : xcb_atom_t { kNormal = 1, kDialog, kDock, kUtility, kVendor, kAbove, kBelow, kHidden };

ListRules rules() {
  ListRules r;
  r.own_pid = 100;
  r.current_desktop = 0;
  r.type_normal = kNormal;
  r.type_dialog = kDialog;
  r.known_types = {kNormal, kDialog, kDock, kUtility};
  r.state_above = kAbove;
  r.state_below = kBelow;
  r.state_hidden = kHidden;
  return r;
}

WindowFacts ordinary() {
  WindowFacts f;
  f.id = 42;
  f.exists = f.viewable = true;
  f.frame = Rect{0, 0, 300, 200};
  f.pid = 200;
  f.name = "Doc";
  return f;
}

using Reason = std::optional<Exclusion>;

TEST(WindowFilter, TheFirstKnownTypeDecidesTheLayer) {
  struct Case {
    std::vector<xcb_atom_t> types, states;
    Reason reason;
  };
  const Case cases[] = {
      {{}, {}, std::nullopt},
      {{kNormal}, {}, std::nullopt},
      {{kDialog}, {}, std::nullopt},
      {{kVendor}, {}, std::nullopt},
      {{kVendor, kDock}, {}, Exclusion::not_normal_type},
      {{kUtility, kNormal}, {}, Exclusion::not_normal_type},
      {{kNormal}, {kAbove}, Exclusion::kept_above_or_below},
      {{kNormal}, {kBelow}, Exclusion::kept_above_or_below},
  };
  for (const Case& c : cases) {
    WindowFacts f = ordinary();
    f.types = c.types;
    f.states = c.states;
    EXPECT_EQ(exclusion(f, rules()), c.reason)
        << "types " << c.types.size() << " states " << c.states.size();
  }
}

TEST(WindowFilter, ScreenDesktopOwnerAndSizeEachHaveTheirReason) {
  auto with = [](auto change) {
    WindowFacts f = ordinary();
    change(f);
    EXPECT_EQ(listable(f, rules()), !exclusion(f, rules()));
    return exclusion(f, rules());
  };
  EXPECT_EQ(with([](WindowFacts&) {}), std::nullopt);
  EXPECT_EQ(with([](WindowFacts& f) { f.exists = false; }), Exclusion::gone);
  EXPECT_EQ(with([](WindowFacts& f) { f.viewable = false; }), Exclusion::minimised);
  EXPECT_EQ(with([](WindowFacts& f) { f.states = {kHidden}; }), Exclusion::minimised);
  EXPECT_EQ(with([](WindowFacts& f) { f.desktop = 1; }), Exclusion::other_desktop);
  EXPECT_EQ(with([](WindowFacts& f) { f.desktop = 0xFFFFFFFF; }), std::nullopt);
  EXPECT_EQ(with([](WindowFacts& f) { f.pid = 100; }), Exclusion::own_window);
  EXPECT_EQ(with([](WindowFacts& f) { f.pid.reset(); }), Exclusion::no_owner);
  EXPECT_EQ(with([](WindowFacts& f) { f.frame = Rect{0, 0, 1, 500}; }), Exclusion::too_small);
  EXPECT_EQ(with([](WindowFacts& f) { f.frame = Rect{0, 0, 2, 2}; }), std::nullopt);
  // Other desktops' windows are unmapped too; the desktop is what the user needs to hear.
  EXPECT_EQ(with([](WindowFacts& f) { f.viewable = false, f.desktop = 1; }),
            Exclusion::other_desktop);
}

TEST(WindowFilter, NamesFallBackButAreNeverTrimmed) {
  WindowFacts f = ordinary();
  const ProcessInfo owner{" app ", "/usr/bin/ app "};
  f.name = "  Doc  ";
  EXPECT_EQ(win_info(f, owner)->title, "  Doc  ");
  EXPECT_EQ(win_info(f, owner)->process, " app ");
  f.name = "\u3000";
  EXPECT_EQ(win_info(f, owner)->title, " app ");
  f.name.reset();
  EXPECT_EQ(win_info(f, owner)->title, " app ");

  f.wm_class = "Klass";
  EXPECT_EQ(win_info(f, ProcessInfo{})->process, "Klass") << "no /proc entry: the class";
  EXPECT_EQ(win_info(f, ProcessInfo{})->path, "");
  f.wm_class = " ";
  EXPECT_FALSE(win_info(f, ProcessInfo{}).has_value()) << "no name at all";
  EXPECT_FALSE(win_info(f, ProcessInfo{"  ", ""}).has_value());
}

}  // namespace
}  // namespace lumbrex::platform
