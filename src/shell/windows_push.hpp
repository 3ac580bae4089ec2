#pragma once
// The live window model's changes, pushed to the bars as "windows-changed" at once. A bar that
// has not read the list kReminderMs after a change is pushed to again, so that a lost push still
// shows within that time without any bar asking on its own while nothing changes.
#include <string_view>

namespace lumbrex::shell {

inline constexpr unsigned kReminderMs = 1200;

// The window list changed. Any thread.
void windows_changed();
// A page asked for the window list. Main thread.
void list_read(std::string_view label);

}  // namespace lumbrex::shell
