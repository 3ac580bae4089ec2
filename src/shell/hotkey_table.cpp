#include "shell/hotkey_table.hpp"

#include <X11/X.h>
#include <X11/keysym.h>

namespace lumbrex::shell {
namespace {
constexpr std::array kKeys = {
    HotkeyKey{XK_1, {.index = 1}, "1"},        HotkeyKey{XK_2, {.index = 2}, "2"},
    HotkeyKey{XK_3, {.index = 3}, "3"},        HotkeyKey{XK_4, {.index = 4}, "4"},
    HotkeyKey{XK_5, {.index = 5}, "5"},        HotkeyKey{XK_6, {.index = 6}, "6"},
    HotkeyKey{XK_7, {.index = 7}, "7"},        HotkeyKey{XK_8, {.index = 8}, "8"},
    HotkeyKey{XK_9, {.index = 9}, "9"},        HotkeyKey{XK_Left, {.step = -1}, "Left"},
    HotkeyKey{XK_Right, {.step = 1}, "Right"},
};

// The modifiers a hotkey may be told apart by; the locks and the rest are ignored.
constexpr unsigned kRelevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
}  // namespace

std::span<const HotkeyKey> hotkey_keys() { return kKeys; }

std::optional<HotkeyModifier> parse_modifier(std::string_view text) {
  if (text == "ctrl_alt") return HotkeyModifier::ctrl_alt;
  if (text == "super") return HotkeyModifier::super;
  return std::nullopt;
}

std::string_view modifier_name(HotkeyModifier m) {
  return m == HotkeyModifier::super ? "super" : "ctrl_alt";
}

unsigned modifier_mask(HotkeyModifier m) {
  return m == HotkeyModifier::super ? Mod4Mask : ControlMask | Mod1Mask;
}

std::array<unsigned, 4> lock_variants(unsigned num_lock_mask) {
  return {0u, LockMask, num_lock_mask, LockMask | num_lock_mask};
}

bool state_matches(unsigned state, HotkeyModifier m, unsigned num_lock_mask) {
  return (state & kRelevant & ~num_lock_mask) == modifier_mask(m);
}

std::string key_label(HotkeyModifier m, const HotkeyKey& key) {
  std::string out = m == HotkeyModifier::super ? "Super+" : "Ctrl+Alt+";
  out += key.name;
  return out;
}

}  // namespace lumbrex::shell
