#pragma once
// The X id by which the window platform layer knows one of our own bar windows, and the place
// it is told such a window is to be.
#include <cstdint>

#include "platform/types.hpp"
#include "util/result.hpp"

typedef struct _GtkWindow GtkWindow;

namespace lumbrex::bar {

// The X id of the window's toplevel: the id the window manager lists it under. Main thread.
Result<std::int64_t> controller_hwnd(GtkWindow* window);

// Tells the desktop where the window is to be (its outer frame in GTK's logical pixels), after
// the GTK move that asks the X server: a compositor that follows no X move hears it this way.
// Main thread; nothing for a window not realised yet.
void tell_desktop_place(GtkWindow* window, const platform::Rect& logical);

}  // namespace lumbrex::bar
