#pragma once
// The end of the X display (logout, a server that stopped). Kept apart from the rest of the
// shell because Xlib's headers define macros (Status among them) that clash with ours.
namespace lumbrex::shell {

// Replaces GDK's handler for a broken display connection, which exits without a word: on_lost
// runs first (on whichever thread noticed; it may not touch GTK), then the process ends with
// status 1. Call after GTK has opened the display.
void on_display_loss(void (*on_lost)());

}  // namespace lumbrex::shell
