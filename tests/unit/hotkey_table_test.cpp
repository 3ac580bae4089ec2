#include "shell/hotkey_table.hpp"

#include <gtest/gtest.h>

// After gtest: X.h defines None.
#include <X11/X.h>

namespace lumbrex::shell {
namespace {

TEST(HotkeyTable, APressCountsWhateverTheLocksAndNothingElse) {
  constexpr unsigned kNum = Mod2Mask;
  struct Case {
    unsigned state;
    HotkeyModifier modifier;
    bool fires;
  };
  const Case cases[] = {
      {ControlMask | Mod1Mask, HotkeyModifier::ctrl_alt, true},
      {ControlMask | Mod1Mask | LockMask, HotkeyModifier::ctrl_alt, true},
      {ControlMask | Mod1Mask | kNum | LockMask, HotkeyModifier::ctrl_alt, true},
      {ControlMask | Mod1Mask | ShiftMask, HotkeyModifier::ctrl_alt, false},
      {ControlMask, HotkeyModifier::ctrl_alt, false},
      {Mod4Mask | kNum, HotkeyModifier::super, true},
      {Mod4Mask | ControlMask, HotkeyModifier::super, false},
      {ControlMask | Mod1Mask, HotkeyModifier::super, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(state_matches(c.state, c.modifier, kNum), c.fires) << c.state;
  // Num Lock elsewhere than Mod2 is still a lock.
  EXPECT_TRUE(state_matches(ControlMask | Mod1Mask | Mod3Mask, HotkeyModifier::ctrl_alt, Mod3Mask));
  EXPECT_EQ(lock_variants(Mod3Mask),
            (std::array<unsigned, 4>{0, LockMask, Mod3Mask, LockMask | Mod3Mask}));
}

TEST(HotkeyTable, NineTabsTwoStepsAndTheirNames) {
  auto keys = hotkey_keys();
  ASSERT_EQ(keys.size(), 11u);
  EXPECT_EQ(keys[0].action.index, 1);
  EXPECT_EQ(keys[8].action.index, 9);
  EXPECT_EQ(keys[9].action.step, -1);
  EXPECT_EQ(keys[10].action.step, 1);
  EXPECT_EQ(key_label(HotkeyModifier::ctrl_alt, keys[2]), "Ctrl+Alt+3");
  EXPECT_EQ(key_label(HotkeyModifier::super, keys[10]), "Super+Right");
  EXPECT_EQ(parse_modifier("super"), HotkeyModifier::super);
  EXPECT_EQ(parse_modifier("ctrl_alt"), HotkeyModifier::ctrl_alt);
  EXPECT_EQ(parse_modifier("Super"), std::nullopt);
  EXPECT_EQ(modifier_name(*parse_modifier("super")), "super");
}

}  // namespace
}  // namespace lumbrex::shell
