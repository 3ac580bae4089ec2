#pragma once
// Whether an X window can be asked to close. A compositor asked to close an X window that does
// not take part in WM_DELETE_WINDOW kills its client (KWin's closeWindow, Mutter's delete, i3's
// kill), and with it every window of that program: a close is a request, so such a window is
// never handed to them.
#include <cstdint>

namespace lumbrex::platform {

// The window lists WM_DELETE_WINDOW in its WM_PROTOCOLS, as read now from the X server; false
// when it does not, when it is gone, or when no X server can be reached.
bool asks_to_close(std::uint32_t xid);

}  // namespace lumbrex::platform
