#pragma once
// The X id by which the window platform layer knows one of our own bar windows.
#include <cstdint>

#include "util/result.hpp"

typedef struct _GtkWindow GtkWindow;

namespace lumbrex::bar {

// The X id of the window's toplevel: the id the window manager lists it under. Main thread.
Result<std::int64_t> controller_hwnd(GtkWindow* window);

}  // namespace lumbrex::bar
