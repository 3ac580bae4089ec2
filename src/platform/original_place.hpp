#pragma once
// Where a window stood before this run first placed it below a bar, so that the user can have
// it back. Forgotten once the window closes. Any thread.
#include <cstdint>
#include <optional>

#include "platform/types.hpp"
#include "util/result.hpp"

namespace lumbrex::platform {

// Keeps r only the first time the window is placed in this run.
void remember_original_place(std::int64_t hwnd, const Rect& r);

// None when the program never placed the window, or the window has closed.
std::optional<Rect> original_place(std::int64_t hwnd);

// Moves and sizes the window back to where it stood before its first placement.
Status put_back(std::int64_t hwnd);

}  // namespace lumbrex::platform
