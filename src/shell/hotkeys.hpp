#pragma once
// Jump-to-tab keys grabbed on the root window. A press goes to the active bar's page as the
// event "hotkey": {"index": N} for the Nth tab, {"step": ±1} for the next or previous one.
// Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "shell/hotkey_table.hpp"

namespace lumbrex::shell {

// Replaces any earlier grab. Returns the keys another program already holds ("Ctrl+Alt+3");
// those stay with their owner and are logged once per refusal.
std::vector<std::string> grab_hotkeys(HotkeyModifier modifier);

// What the settings window says in place of the keys on a desktop where a grab cannot reach us
// (a Wayland session); none where it can. Logged once.
std::optional<std::string> hotkeys_unavailable();

// Lets every key go (switched off, or at exit).
void release_hotkeys();

}  // namespace lumbrex::shell
