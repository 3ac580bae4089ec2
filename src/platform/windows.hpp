#pragma once
// The list of other applications' windows, and single-window reads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.hpp"
#include "util/result.hpp"

namespace lumbrex::platform {

// Front-most first; only ordinary, viewable windows of other processes on the current desktop.
// Runs on any thread; the main thread calls it directly, others through list_windows. Answers
// from the window model, which reads afresh when something changed.
std::vector<WinInfo> list_windows_main();

// Other processes' ordinary windows on screen with their frames, front-most first, whatever
// their owners' names; from the window model like the list. Any thread.
std::vector<Shown> shown_windows();

// The command: list_windows_main through the main-thread bridge, empty when that gives none;
// fails when the desktop cannot answer now.
Result<std::vector<WinInfo>> list_windows();

// The outer frame of one window, without the on-screen filter; none when it cannot be read.
std::optional<Rect> get_rect(std::int64_t hwnd);

// "title='…' owner='…' pid=N", or "(not a window)".
std::string describe(std::int64_t hwnd);

// The start-up diagnostic line: "X11 enum: N windows, accessibility_trusted=… sample=[…]".
std::string enum_line(const std::vector<WinInfo>& windows, bool trusted);

}  // namespace lumbrex::platform
