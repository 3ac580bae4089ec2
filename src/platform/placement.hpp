#pragma once
// Putting a window directly below a bar, and reading where it ended up.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/types.hpp"
#include "util/result.hpp"

namespace lumbrex::platform {

// Places target below the bar bar (both X ids). Blocking: run on a worker, never on the main
// thread, which it asks for the work area. activate restores, raises and focuses the window.
Status place_below(std::int64_t target, std::int64_t bar, bool activate,
                   const std::string& size_mode, const std::string& align);

// Where a filled window goes below this bar: the bar's width, down to the bottom of the work
// area under the bar (through the main-thread bridge), at least 120 high.
Rect content_region(const Rect& bar);

// After a filled window was placed: logs where it came to, and the height to shrink it to when
// its bottom went past target_bottom (a program with size steps rounds up), or none.
std::optional<int> fill_clamp(int target_bottom, const Rect& actual);

// place_below, then the target's frame as it reads back. bar is the calling bar's X id.
// original: where the window stood before a bar first took it, when an earlier run of the
// program did; otherwise the window's own frame now becomes its original place.
Result<Rect> attach_below(std::int64_t bar, std::int64_t target, const std::string& size_mode,
                          const std::string& align, std::optional<Rect> original = std::nullopt);
Result<Rect> follow_below(std::int64_t bar, std::int64_t target, const std::string& size_mode,
                          const std::string& align);
std::optional<Rect> get_window_rect(std::int64_t hwnd);

}  // namespace lumbrex::platform
