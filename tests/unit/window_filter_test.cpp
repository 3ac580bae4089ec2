#include "platform/window_filter.hpp"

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

TEST(WindowFilter, TheFirstKnownTypeDecidesTheLayer) {
  struct Case {
    std::vector<xcb_atom_t> types, states;
    bool ordinary;
  };
  const Case cases[] = {
      {{}, {}, true},
      {{kNormal}, {}, true},
      {{kDialog}, {}, true},
      {{kVendor}, {}, true},
      {{kVendor, kDock}, {}, false},
      {{kUtility, kNormal}, {}, false},
      {{kNormal}, {kAbove}, false},
      {{kNormal}, {kBelow}, false},
  };
  for (const Case& c : cases) {
    WindowFacts f = ordinary();
    f.types = c.types;
    f.states = c.states;
    EXPECT_EQ(ordinary_layer(f, rules()), c.ordinary)
        << "types " << c.types.size() << " states " << c.states.size();
  }
}

TEST(WindowFilter, ScreenDesktopOwnerAndSize) {
  auto with = [](auto change) {
    WindowFacts f = ordinary();
    change(f);
    return listable(f, rules());
  };
  EXPECT_TRUE(with([](WindowFacts&) {}));
  EXPECT_FALSE(with([](WindowFacts& f) { f.viewable = false; }));
  EXPECT_FALSE(with([](WindowFacts& f) { f.states = {kHidden}; }));
  EXPECT_FALSE(with([](WindowFacts& f) { f.desktop = 1; }));
  EXPECT_TRUE(with([](WindowFacts& f) { f.desktop = 0xFFFFFFFF; }));
  EXPECT_FALSE(with([](WindowFacts& f) { f.pid = 100; }));
  EXPECT_FALSE(with([](WindowFacts& f) { f.pid.reset(); }));
  EXPECT_FALSE(with([](WindowFacts& f) { f.frame = Rect{0, 0, 1, 500}; }));
  EXPECT_TRUE(with([](WindowFacts& f) { f.frame = Rect{0, 0, 2, 2}; }));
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
