#pragma once
// The gnome backend. GNOME Shell (Wayland): the extension we ship exports the windows and the
// operations on the session bus (data/gnome-shell/); this side reads and asks it (bus.hpp,
// reply.hpp). Our own bars stay XWayland windows, which Mutter manages as an X window manager.
#include <memory>

#include "platform/desktop.hpp"
#include "util/result.hpp"

namespace lumbrex::platform::gnome {

// Connects to the extension, first enabling it when the shell does not run it yet (enable.hpp);
// fails with the reason when it cannot be driven, kAwaitsLogin when the shell loads it only at
// the next login.
Result<std::unique_ptr<Desktop>> open_desktop();

}  // namespace lumbrex::platform::gnome
