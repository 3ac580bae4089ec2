#pragma once
// The jump-to-tab keys: which keys, with which modifiers, mean what. No X calls here.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumbrex::shell {

enum class HotkeyModifier { ctrl_alt, super };

// A press means "the Nth tab" (index 1..9) or "the next / previous tab" (step +1 / -1).
struct HotkeyAction {
  int index = 0;
  int step = 0;
};

struct HotkeyKey {
  unsigned keysym;
  HotkeyAction action;
  std::string_view name;  // as shown to the user: "1", "Left"
};

std::span<const HotkeyKey> hotkey_keys();

// "ctrl_alt" or "super"; anything else is not a modifier choice.
std::optional<HotkeyModifier> parse_modifier(std::string_view text);
std::string_view modifier_name(HotkeyModifier m);  // "ctrl_alt", "super"
unsigned modifier_mask(HotkeyModifier m);

// The same key must fire whatever the state of Caps Lock and Num Lock, and X matches grabs
// on the exact modifier state, so each key is grabbed once per combination of the locks.
std::array<unsigned, 4> lock_variants(unsigned num_lock_mask);

// Whether a key event's modifier state is exactly the chosen modifiers, locks aside.
bool state_matches(unsigned state, HotkeyModifier m, unsigned num_lock_mask);

// "Ctrl+Alt+1", "Super+Left".
std::string key_label(HotkeyModifier m, const HotkeyKey& key);

}  // namespace lumbrex::shell
